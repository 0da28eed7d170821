#pragma once

#include <array>

// One entry of the modulation target list. The index of an entry is what the
// matrix target parameters, the host state and preset files store.
struct MatrixTargetDescriptor
{
    const char* label;        // shown in the target list
    const char* parameterId;  // empty for "Off"
    float scale;              // largest normalised offset of one full-scale slot
};

constexpr int numMatrixTargets = 207;  // index 0 is "Off"
constexpr int lastMatrixTarget = numMatrixTargets - 1;
constexpr int numMatrixSources = 12;   // index 0 is "Off"
constexpr int lastMatrixSource = numMatrixSources - 1;
constexpr int numMatrixSlots = 12;

// Current numbering of the target list. Version 1 had one more target at
// index 127, so its indices above 127 are one higher.
constexpr int matrixTargetSchemaVersion = 2;

const std::array<MatrixTargetDescriptor, numMatrixTargets>& getMatrixTargetDescriptors();

// Names of the twelve modulation sources in index order.
const std::array<const char*, numMatrixSources>& getMatrixSourceNames();

// The first target index 1..206 whose parameter is `parameterId`, or -1.
int findMatrixTargetIndex (const char* parameterId);

// Result of reading a target index stored under target schema version 1.
struct Version1TargetConversion
{
    int target;    // index in the current numbering, 0..206
    bool removed;  // the stored index named the target that version 2 dropped
};

// Renumbers a version-1 target index: 127 becomes 0 (and the slot must be
// switched off), anything above 127 moves down by one, the result is clamped.
Version1TargetConversion convertVersion1MatrixTarget (int storedTarget);
