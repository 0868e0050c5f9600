// <d3d10_1.h>: Direct3D 10.1's header includes Direct3D 10's, which is all the layer offers;
// ID3D10Device1 and D3D10CreateDevice1 are not here.
#pragma once

#include <d3d10.h>
