// <d3dx10.h>: the layer's helper library (platform/d3dx10/d3dx10.h): effects, DDS textures,
// font, sprite, mesh and the matrix helpers.
#pragma once

#include <d3d10.h>

#include "platform/d3dx10/d3dx10.h"
