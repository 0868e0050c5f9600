// The glow renderer's frame check for -validate: the frame drawn by OnFrameDraw, read back at its
// stages, against the glow's own definition computed on the CPU.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d10/d3d10.h"

// One check's outcome: the measured error, the limit it is held to, and whether it passed.
struct FrameCheckResult {
    std::string name;
    std::string measured;
    std::string limit;
    bool passed = false;
};

// Draws the frame at fTime with OnFrameDraw, reading the targets back at each stage, and checks
// it; the results in the order they were made.
std::vector<FrameCheckResult> CheckFrame(ID3D10Device* pd3dDevice, double fTime, float fElapsedTime);

// The callback for RegisterFrameValidation: CheckFrame, one line a check on stdout, true when all passed.
bool OnValidateFrame(ID3D10Device* pd3dDevice, double fTime, float fElapsedTime, void* pUserContext);
