// The one list of the misuse this layer's debug device reports: each message ID (Direct3D's
// D3D10_MESSAGE_ID name and number where a documented one fits; a LAYER_ name above 0x10000
// where none does), its category and its severity. d3d10.h turns the list into the
// D3D10_MESSAGE_ID enumeration; info_queue.cpp into the category and severity of each report.
// Only these IDs are ever reported, and only by a debug device (D3D10_CREATE_DEVICE_DEBUG or
// GLOWAPP_D3D10_DEBUG=1).
#pragma once

// X(NAME, value, category, severity); NAME without the D3D10_MESSAGE_ID_ prefix, category and
// severity without theirs.
#define D3D10_LAYER_MESSAGES(X)                                                                          \
    X(DEVICE_IASETVERTEXBUFFERS_HAZARD, 1, STATE_SETTING, WARNING)                                       \
    X(DEVICE_VSSETSHADERRESOURCES_HAZARD, 3, STATE_SETTING, WARNING)                                     \
    X(DEVICE_GSSETSHADERRESOURCES_HAZARD, 5, STATE_SETTING, WARNING)                                     \
    X(DEVICE_PSSETSHADERRESOURCES_HAZARD, 7, STATE_SETTING, WARNING)                                     \
    X(DEVICE_OMSETRENDERTARGETS_HAZARD, 9, STATE_SETTING, WARNING)                                       \
    X(DEVICE_SOSETTARGETS_HAZARD, 10, STATE_SETTING, WARNING)                                            \
    X(DEVICE_IASETPRIMITIVETOPOLOGY_TOPOLOGY_UNRECOGNIZED, 236, STATE_SETTING, ERROR)                    \
    X(DEVICE_IASETPRIMITIVETOPOLOGY_TOPOLOGY_UNDEFINED, 237, STATE_SETTING, ERROR)                       \
    X(DEVICE_IASETINDEXBUFFER_FORMAT_INVALID, 242, STATE_SETTING, ERROR)                                 \
    X(SOSETTARGETS_INVALIDBUFFER, 253, STATE_SETTING, ERROR)                                             \
    X(DEVICE_DRAW_VERTEX_SHADER_NOT_SET, 341, EXECUTION, ERROR)                                          \
    X(DEVICE_SHADER_LINKAGE_SEMANTICNAME_NOT_FOUND, 342, EXECUTION, ERROR)                               \
    X(DEVICE_DRAW_VERTEX_BUFFER_NOT_SET, 348, EXECUTION, WARNING)                                        \
    X(DEVICE_DRAW_INPUTLAYOUT_NOT_SET, 349, EXECUTION, ERROR)                                            \
    X(DEVICE_DRAW_INDEX_BUFFER_NOT_SET, 357, EXECUTION, ERROR)                                           \
    X(DEVICE_DRAW_GS_INPUT_PRIMITIVE_MISMATCH, 360, EXECUTION, ERROR)                                    \
    X(DEVICE_DRAW_INVALID_PRIMITIVETOPOLOGY, 365, EXECUTION, ERROR)                                      \
    X(LAYER_DRAW_STAGES_NOT_LINKED, 0x10001, EXECUTION, ERROR)                                          \
    X(LAYER_COPYSUBRESOURCEREGION_INVALID, 0x10010, RESOURCE_MANIPULATION, ERROR)
