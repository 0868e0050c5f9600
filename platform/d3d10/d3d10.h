// The Direct3D 10 and DXGI surface that the program and the helper library use: enumerations,
// descriptions and interfaces with their Windows names, values and parameter names. Implemented on
// OpenGL 4.5 core in this folder; the debug device's information queue (ID3D10InfoQueue) comes
// after the device; this layer's own extensions are in glow_extensions.h. Left out:
// queries other than events, predicates, multisampled resources, private-data
// interfaces (SetPrivateDataInterface), and every method nothing here calls.
#pragma once

#include "platform/d3d10/debug_messages.h"
#include "platform/win/com.h"

// ---------------------------------------------------------------------------------------------
// DXGI

enum DXGI_FORMAT : UINT {
#define X(name, value) DXGI_FORMAT_##name = value,
#include "platform/d3d10/dxgi_formats.inc"
#undef X
    DXGI_FORMAT_FORCE_UINT = 0xffffffffu
};

struct DXGI_SAMPLE_DESC {
    UINT Count;
    UINT Quality;
};

struct DXGI_SURFACE_DESC {
    UINT Width;
    UINT Height;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
};

struct DXGI_RATIONAL {
    UINT Numerator;
    UINT Denominator;
};

enum DXGI_MODE_SCANLINE_ORDER : UINT { DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED = 0, DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE = 1 };
enum DXGI_MODE_SCALING : UINT { DXGI_MODE_SCALING_UNSPECIFIED = 0, DXGI_MODE_SCALING_CENTERED = 1, DXGI_MODE_SCALING_STRETCHED = 2 };

struct DXGI_MODE_DESC {
    UINT Width;
    UINT Height;
    DXGI_RATIONAL RefreshRate;
    DXGI_FORMAT Format;
    DXGI_MODE_SCANLINE_ORDER ScanlineOrdering;
    DXGI_MODE_SCALING Scaling;
};

using DXGI_USAGE = UINT;
constexpr DXGI_USAGE DXGI_USAGE_SHADER_INPUT = 0x10;
constexpr DXGI_USAGE DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;

enum DXGI_SWAP_EFFECT : UINT { DXGI_SWAP_EFFECT_DISCARD = 0, DXGI_SWAP_EFFECT_SEQUENTIAL = 1 };

constexpr UINT DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH = 2;
constexpr UINT DXGI_PRESENT_TEST = 0x1;

struct DXGI_SWAP_CHAIN_DESC {
    DXGI_MODE_DESC BufferDesc;
    DXGI_SAMPLE_DESC SampleDesc;
    DXGI_USAGE BufferUsage;
    UINT BufferCount;
    HWND OutputWindow;
    BOOL Windowed;
    DXGI_SWAP_EFFECT SwapEffect;
    UINT Flags;
};

struct DXGI_ADAPTER_DESC {
    WCHAR Description[128];
    UINT VendorId;
    UINT DeviceId;
    UINT SubSysId;
    UINT Revision;
    SIZE_T DedicatedVideoMemory;
    SIZE_T DedicatedSystemMemory;
    SIZE_T SharedSystemMemory;
};

struct IDXGIAdapter;
struct IDXGIFactory;

// The base of the DXGI objects: private data as on device children, and the parent each was made
// by (the device's is its adapter, the adapter's its factory, the factory has none). GetParent hands
// out an added reference.
struct IDXGIObject : IUnknown {
    using Parent = IUnknown;
    static constexpr GUID kIid{0xaec22fb8, 0x76f3, 0x4639, {0x9b, 0xe0, 0x28, 0xeb, 0x43, 0xa6, 0x7a, 0x2e}};
    virtual HRESULT SetPrivateData(REFGUID Name, UINT DataSize, const void* pData) = 0;
    virtual HRESULT GetPrivateData(REFGUID Name, UINT* pDataSize, void* pData) = 0;
    virtual HRESULT GetParent(REFIID riid, void** ppParent) = 0;
};

struct IDXGIAdapter : IDXGIObject {
    using Parent = IDXGIObject;
    static constexpr GUID kIid{0x2411e7e1, 0x12ac, 0x4ccf, {0xbd, 0x14, 0x97, 0x98, 0xe8, 0x53, 0x4d, 0xc0}};
    virtual HRESULT GetDesc(DXGI_ADAPTER_DESC* pDesc) = 0;
};

// The device answers QueryInterface for IDXGIDevice; its adapter describes the GL renderer and is
// also its parent.
struct IDXGIDevice : IDXGIObject {
    using Parent = IDXGIObject;
    static constexpr GUID kIid{0x54ec77fa, 0x1377, 0x44e6, {0x8c, 0x32, 0x88, 0xfd, 0x5f, 0x44, 0xc8, 0x4c}};
    virtual HRESULT GetAdapter(IDXGIAdapter** pAdapter) = 0;
};

constexpr UINT DXGI_MWA_NO_WINDOW_CHANGES = 1u << 0;
constexpr UINT DXGI_MWA_NO_ALT_ENTER = 1u << 1;
constexpr UINT DXGI_MWA_NO_PRINT_SCREEN = 1u << 2;

// The factory a device's adapter and a swap chain name as their parent; it enumerates the one
// adapter (index 0). Swap chains come from D3D10CreateDeviceAndSwapChain, not from the factory.
struct IDXGIFactory : IDXGIObject {
    using Parent = IDXGIObject;
    static constexpr GUID kIid{0x7b7166ec, 0x21c7, 0x44ae, {0xb2, 0x1a, 0xc9, 0xae, 0x32, 0x1a, 0xe3, 0x69}};
    // DXGI_ERROR_NOT_FOUND past the last adapter.
    virtual HRESULT EnumAdapters(UINT Adapter, IDXGIAdapter** ppAdapter) = 0;
    // DXGI watches no window here (Alt+Enter is the framework's, Print Screen nobody's), so every
    // combination of DXGI_MWA_ flags already holds: the window is only remembered, for
    // GetWindowAssociation.
    virtual HRESULT MakeWindowAssociation(HWND WindowHandle, UINT Flags) = 0;
    virtual HRESULT GetWindowAssociation(HWND* pWindowHandle) = 0;
};

// An object that belongs to a device: GetDevice answers QueryInterface on it.
struct IDXGIDeviceSubObject : IDXGIObject {
    using Parent = IDXGIObject;
    static constexpr GUID kIid{0x3d3e0379, 0xf9de, 0x4d58, {0xbb, 0x6c, 0x18, 0xd6, 0x29, 0x92, 0xf1, 0xa6}};
    virtual HRESULT GetDevice(REFIID riid, void** ppDevice) = 0;
};

// Its parent is a factory (a new one per GetParent), its device the one it presents for.
struct IDXGISwapChain : IDXGIDeviceSubObject {
    using Parent = IDXGIDeviceSubObject;
    static constexpr GUID kIid{0x310d36a0, 0xd2e7, 0x4c0a, {0xaa, 0x04, 0x6a, 0x9d, 0x23, 0xb8, 0x88, 0x6a}};
    // Blits the back buffer to the window (rows flipped so row 0 is the top) and swaps, waiting
    // for SyncInterval vertical blanks (0: none).
    virtual HRESULT Present(UINT SyncInterval, UINT Flags) = 0;
    virtual HRESULT GetBuffer(UINT Buffer, REFIID riid, void** ppSurface) = 0;
    virtual HRESULT SetFullscreenState(BOOL Fullscreen, void* pTarget) = 0;
    virtual HRESULT GetFullscreenState(BOOL* pFullscreen, void** ppTarget) = 0;
    virtual HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* pDesc) = 0;
    // Fails with DXGI_ERROR_INVALID_CALL while a reference to a back buffer is held elsewhere,
    // as Direct3D does. Width or Height 0 takes the window's client size.
    virtual HRESULT ResizeBuffers(UINT BufferCount, UINT Width, UINT Height, DXGI_FORMAT NewFormat, UINT SwapChainFlags) = 0;
};

// ---------------------------------------------------------------------------------------------
// Direct3D 10 enumerations

enum D3D10_DRIVER_TYPE : UINT {
    D3D10_DRIVER_TYPE_HARDWARE = 0,
    D3D10_DRIVER_TYPE_REFERENCE = 1,
    D3D10_DRIVER_TYPE_NULL = 2,
    D3D10_DRIVER_TYPE_SOFTWARE = 3,
    D3D10_DRIVER_TYPE_WARP = 5,
};

constexpr UINT D3D10_SDK_VERSION = 29;
constexpr UINT D3D10_CREATE_DEVICE_SINGLETHREADED = 0x1;
// The debug device: misuse that the device otherwise skips silently is reported on stderr and
// through ID3D10InfoQueue (QueryInterface on the device). GLOWAPP_D3D10_DEBUG=1 in the
// environment gives every device of a process this flag.
constexpr UINT D3D10_CREATE_DEVICE_DEBUG = 0x2;

enum D3D10_USAGE : UINT {
    D3D10_USAGE_DEFAULT = 0,
    D3D10_USAGE_IMMUTABLE = 1,
    D3D10_USAGE_DYNAMIC = 2,
    D3D10_USAGE_STAGING = 3,
};

enum D3D10_BIND_FLAG : UINT {
    D3D10_BIND_VERTEX_BUFFER = 0x1,
    D3D10_BIND_INDEX_BUFFER = 0x2,
    D3D10_BIND_CONSTANT_BUFFER = 0x4,
    D3D10_BIND_SHADER_RESOURCE = 0x8,
    D3D10_BIND_STREAM_OUTPUT = 0x10,
    D3D10_BIND_RENDER_TARGET = 0x20,
    D3D10_BIND_DEPTH_STENCIL = 0x40,
};

enum D3D10_CPU_ACCESS_FLAG : UINT {
    D3D10_CPU_ACCESS_WRITE = 0x10000,
    D3D10_CPU_ACCESS_READ = 0x20000,
};

enum D3D10_RESOURCE_MISC_FLAG : UINT {
    D3D10_RESOURCE_MISC_GENERATE_MIPS = 0x1,
    D3D10_RESOURCE_MISC_SHARED = 0x2,
    D3D10_RESOURCE_MISC_TEXTURECUBE = 0x4,
};

enum D3D10_MAP : UINT {
    D3D10_MAP_READ = 1,
    D3D10_MAP_WRITE = 2,
    D3D10_MAP_READ_WRITE = 3,
    D3D10_MAP_WRITE_DISCARD = 4,
    D3D10_MAP_WRITE_NO_OVERWRITE = 5,
};

enum D3D10_QUERY : UINT {
    D3D10_QUERY_EVENT = 0,
    D3D10_QUERY_OCCLUSION = 1,
    D3D10_QUERY_TIMESTAMP = 2,
    D3D10_QUERY_TIMESTAMP_DISJOINT = 3,
    D3D10_QUERY_PIPELINE_STATISTICS = 4,
    D3D10_QUERY_OCCLUSION_PREDICATE = 5,
    D3D10_QUERY_SO_STATISTICS = 6,
    D3D10_QUERY_SO_OVERFLOW_PREDICATE = 7,
};

struct D3D10_QUERY_DESC {
    D3D10_QUERY Query;
    UINT MiscFlags;
};

constexpr UINT D3D10_ASYNC_GETDATA_DONOTFLUSH = 0x1;

enum D3D10_RESOURCE_DIMENSION : UINT {
    D3D10_RESOURCE_DIMENSION_UNKNOWN = 0,
    D3D10_RESOURCE_DIMENSION_BUFFER = 1,
    D3D10_RESOURCE_DIMENSION_TEXTURE1D = 2,
    D3D10_RESOURCE_DIMENSION_TEXTURE2D = 3,
    D3D10_RESOURCE_DIMENSION_TEXTURE3D = 4,
};

enum D3D10_RTV_DIMENSION : UINT {
    D3D10_RTV_DIMENSION_UNKNOWN = 0,
    D3D10_RTV_DIMENSION_BUFFER = 1,
    D3D10_RTV_DIMENSION_TEXTURE1D = 2,
    D3D10_RTV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D10_RTV_DIMENSION_TEXTURE2D = 4,
    D3D10_RTV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D10_RTV_DIMENSION_TEXTURE2DMS = 6,
    D3D10_RTV_DIMENSION_TEXTURE2DMSARRAY = 7,
    D3D10_RTV_DIMENSION_TEXTURE3D = 8,
};

enum D3D10_DSV_DIMENSION : UINT {
    D3D10_DSV_DIMENSION_UNKNOWN = 0,
    D3D10_DSV_DIMENSION_TEXTURE1D = 1,
    D3D10_DSV_DIMENSION_TEXTURE1DARRAY = 2,
    D3D10_DSV_DIMENSION_TEXTURE2D = 3,
    D3D10_DSV_DIMENSION_TEXTURE2DARRAY = 4,
    D3D10_DSV_DIMENSION_TEXTURE2DMS = 5,
    D3D10_DSV_DIMENSION_TEXTURE2DMSARRAY = 6,
};

enum D3D10_SRV_DIMENSION : UINT {
    D3D10_SRV_DIMENSION_UNKNOWN = 0,
    D3D10_SRV_DIMENSION_BUFFER = 1,
    D3D10_SRV_DIMENSION_TEXTURE1D = 2,
    D3D10_SRV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D10_SRV_DIMENSION_TEXTURE2D = 4,
    D3D10_SRV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D10_SRV_DIMENSION_TEXTURE2DMS = 6,
    D3D10_SRV_DIMENSION_TEXTURE2DMSARRAY = 7,
    D3D10_SRV_DIMENSION_TEXTURE3D = 8,
    D3D10_SRV_DIMENSION_TEXTURECUBE = 9,
};

enum D3D10_INPUT_CLASSIFICATION : UINT {
    D3D10_INPUT_PER_VERTEX_DATA = 0,
    D3D10_INPUT_PER_INSTANCE_DATA = 1,
};

constexpr UINT D3D10_APPEND_ALIGNED_ELEMENT = 0xffffffffu;

enum D3D10_PRIMITIVE_TOPOLOGY : UINT {
    D3D10_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
    D3D10_PRIMITIVE_TOPOLOGY_POINTLIST = 1,
    D3D10_PRIMITIVE_TOPOLOGY_LINELIST = 2,
    D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP = 3,
    D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
    D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
    D3D10_PRIMITIVE_TOPOLOGY_LINELIST_ADJ = 10,
    D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ = 11,
    D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST_ADJ = 12,
    D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP_ADJ = 13,
};

enum D3D10_CLEAR_FLAG : UINT {
    D3D10_CLEAR_DEPTH = 0x1,
    D3D10_CLEAR_STENCIL = 0x2,
};

enum D3D10_DEPTH_WRITE_MASK : UINT {
    D3D10_DEPTH_WRITE_MASK_ZERO = 0,
    D3D10_DEPTH_WRITE_MASK_ALL = 1,
};

enum D3D10_COMPARISON_FUNC : UINT {
    D3D10_COMPARISON_NEVER = 1,
    D3D10_COMPARISON_LESS = 2,
    D3D10_COMPARISON_EQUAL = 3,
    D3D10_COMPARISON_LESS_EQUAL = 4,
    D3D10_COMPARISON_GREATER = 5,
    D3D10_COMPARISON_NOT_EQUAL = 6,
    D3D10_COMPARISON_GREATER_EQUAL = 7,
    D3D10_COMPARISON_ALWAYS = 8,
};

enum D3D10_STENCIL_OP : UINT {
    D3D10_STENCIL_OP_KEEP = 1,
    D3D10_STENCIL_OP_ZERO = 2,
    D3D10_STENCIL_OP_REPLACE = 3,
    D3D10_STENCIL_OP_INCR_SAT = 4,
    D3D10_STENCIL_OP_DECR_SAT = 5,
    D3D10_STENCIL_OP_INVERT = 6,
    D3D10_STENCIL_OP_INCR = 7,
    D3D10_STENCIL_OP_DECR = 8,
};

enum D3D10_BLEND : UINT {
    D3D10_BLEND_ZERO = 1,
    D3D10_BLEND_ONE = 2,
    D3D10_BLEND_SRC_COLOR = 3,
    D3D10_BLEND_INV_SRC_COLOR = 4,
    D3D10_BLEND_SRC_ALPHA = 5,
    D3D10_BLEND_INV_SRC_ALPHA = 6,
    D3D10_BLEND_DEST_ALPHA = 7,
    D3D10_BLEND_INV_DEST_ALPHA = 8,
    D3D10_BLEND_DEST_COLOR = 9,
    D3D10_BLEND_INV_DEST_COLOR = 10,
    D3D10_BLEND_SRC_ALPHA_SAT = 11,
    D3D10_BLEND_BLEND_FACTOR = 14,
    D3D10_BLEND_INV_BLEND_FACTOR = 15,
    D3D10_BLEND_SRC1_COLOR = 16,
    D3D10_BLEND_INV_SRC1_COLOR = 17,
    D3D10_BLEND_SRC1_ALPHA = 18,
    D3D10_BLEND_INV_SRC1_ALPHA = 19,
};

enum D3D10_BLEND_OP : UINT {
    D3D10_BLEND_OP_ADD = 1,
    D3D10_BLEND_OP_SUBTRACT = 2,
    D3D10_BLEND_OP_REV_SUBTRACT = 3,
    D3D10_BLEND_OP_MIN = 4,
    D3D10_BLEND_OP_MAX = 5,
};

enum D3D10_COLOR_WRITE_ENABLE : UINT8 {
    D3D10_COLOR_WRITE_ENABLE_RED = 1,
    D3D10_COLOR_WRITE_ENABLE_GREEN = 2,
    D3D10_COLOR_WRITE_ENABLE_BLUE = 4,
    D3D10_COLOR_WRITE_ENABLE_ALPHA = 8,
    D3D10_COLOR_WRITE_ENABLE_ALL = 15,
};

enum D3D10_FILL_MODE : UINT {
    D3D10_FILL_WIREFRAME = 2,
    D3D10_FILL_SOLID = 3,
};

enum D3D10_CULL_MODE : UINT {
    D3D10_CULL_NONE = 1,
    D3D10_CULL_FRONT = 2,
    D3D10_CULL_BACK = 3,
};

enum D3D10_FILTER : UINT {
    D3D10_FILTER_MIN_MAG_MIP_POINT = 0,
    D3D10_FILTER_MIN_MAG_POINT_MIP_LINEAR = 0x1,
    D3D10_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x4,
    D3D10_FILTER_MIN_POINT_MAG_MIP_LINEAR = 0x5,
    D3D10_FILTER_MIN_LINEAR_MAG_MIP_POINT = 0x10,
    D3D10_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x11,
    D3D10_FILTER_MIN_MAG_LINEAR_MIP_POINT = 0x14,
    D3D10_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
    D3D10_FILTER_ANISOTROPIC = 0x55,
    D3D10_FILTER_COMPARISON_MIN_MAG_MIP_POINT = 0x80,
    D3D10_FILTER_COMPARISON_MIN_MAG_POINT_MIP_LINEAR = 0x81,
    D3D10_FILTER_COMPARISON_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x84,
    D3D10_FILTER_COMPARISON_MIN_POINT_MAG_MIP_LINEAR = 0x85,
    D3D10_FILTER_COMPARISON_MIN_LINEAR_MAG_MIP_POINT = 0x90,
    D3D10_FILTER_COMPARISON_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x91,
    D3D10_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT = 0x94,
    D3D10_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR = 0x95,
    D3D10_FILTER_COMPARISON_ANISOTROPIC = 0xd5,
};

enum D3D10_TEXTURE_ADDRESS_MODE : UINT {
    D3D10_TEXTURE_ADDRESS_WRAP = 1,
    D3D10_TEXTURE_ADDRESS_MIRROR = 2,
    D3D10_TEXTURE_ADDRESS_CLAMP = 3,
    D3D10_TEXTURE_ADDRESS_BORDER = 4,
    D3D10_TEXTURE_ADDRESS_MIRROR_ONCE = 5,
};

constexpr float D3D10_FLOAT32_MAX = 3.402823466e+38f;
constexpr UINT D3D10_DEFAULT_STENCIL_READ_MASK = 0xff;
constexpr UINT D3D10_DEFAULT_STENCIL_WRITE_MASK = 0xff;
constexpr UINT D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT = 8;
constexpr UINT D3D10_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT = 128;
constexpr UINT D3D10_COMMONSHADER_SAMPLER_SLOT_COUNT = 16;
constexpr UINT D3D10_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT = 14;
constexpr UINT D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT = 16;
constexpr UINT D3D10_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE = 16;
constexpr UINT D3D10_SO_BUFFER_SLOT_COUNT = 4;
constexpr UINT D3D10_REQ_TEXTURE1D_U_DIMENSION = 8192;
constexpr UINT D3D10_REQ_TEXTURE1D_ARRAY_AXIS_DIMENSION = 512;
constexpr UINT D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION = 8192;
constexpr UINT D3D10_REQ_TEXTURE2D_ARRAY_AXIS_DIMENSION = 512;
constexpr UINT D3D10_REQ_TEXTURE3D_U_V_OR_W_DIMENSION = 2048;
constexpr UINT D3D10_REQ_TEXTURECUBE_DIMENSION = 8192;
constexpr UINT D3D10_REQ_MIP_LEVELS = 14;

// ---------------------------------------------------------------------------------------------
// Descriptions

struct D3D10_BUFFER_DESC {
    UINT ByteWidth;
    D3D10_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

struct D3D10_SUBRESOURCE_DATA {
    const void* pSysMem;
    UINT SysMemPitch;
    UINT SysMemSlicePitch;
};

struct D3D10_TEXTURE1D_DESC {
    UINT Width;
    UINT MipLevels;
    UINT ArraySize;
    DXGI_FORMAT Format;
    D3D10_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

struct D3D10_TEXTURE2D_DESC {
    UINT Width;
    UINT Height;
    UINT MipLevels;
    UINT ArraySize;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D10_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

struct D3D10_MAPPED_TEXTURE2D {
    void* pData;
    UINT RowPitch;
};

struct D3D10_TEXTURE3D_DESC {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    DXGI_FORMAT Format;
    D3D10_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

struct D3D10_MAPPED_TEXTURE3D {
    void* pData;
    UINT RowPitch;
    UINT DepthPitch;
};

struct D3D10_BOX {
    UINT left;
    UINT top;
    UINT front;
    UINT right;
    UINT bottom;
    UINT back;
};

struct D3D10_TEX1D_RTV {
    UINT MipSlice;
};
struct D3D10_TEX1D_ARRAY_RTV {
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D10_TEX2D_RTV {
    UINT MipSlice;
};
struct D3D10_TEX2D_ARRAY_RTV {
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D10_TEX3D_RTV {
    UINT MipSlice;
    UINT FirstWSlice;
    UINT WSize;  // (UINT)-1: every slice from FirstWSlice on
};
struct D3D10_RENDER_TARGET_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D10_RTV_DIMENSION ViewDimension;
    union {
        D3D10_TEX1D_RTV Texture1D;
        D3D10_TEX1D_ARRAY_RTV Texture1DArray;
        D3D10_TEX2D_RTV Texture2D;
        D3D10_TEX2D_ARRAY_RTV Texture2DArray;
        D3D10_TEX3D_RTV Texture3D;
    };
};

struct D3D10_TEX1D_DSV {
    UINT MipSlice;
};
struct D3D10_TEX1D_ARRAY_DSV {
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D10_TEX2D_DSV {
    UINT MipSlice;
};
struct D3D10_TEX2D_ARRAY_DSV {
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D10_DEPTH_STENCIL_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D10_DSV_DIMENSION ViewDimension;
    union {
        D3D10_TEX1D_DSV Texture1D;
        D3D10_TEX1D_ARRAY_DSV Texture1DArray;
        D3D10_TEX2D_DSV Texture2D;
        D3D10_TEX2D_ARRAY_DSV Texture2DArray;
    };
};

struct D3D10_TEX1D_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
};
struct D3D10_TEX1D_ARRAY_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D10_TEX2D_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
};
struct D3D10_TEX2D_ARRAY_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D10_TEX3D_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
};
struct D3D10_TEXCUBE_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
};
struct D3D10_SHADER_RESOURCE_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D10_SRV_DIMENSION ViewDimension;
    union {
        D3D10_TEX1D_SRV Texture1D;
        D3D10_TEX1D_ARRAY_SRV Texture1DArray;
        D3D10_TEX2D_SRV Texture2D;
        D3D10_TEX2D_ARRAY_SRV Texture2DArray;
        D3D10_TEX3D_SRV Texture3D;
        D3D10_TEXCUBE_SRV TextureCube;
    };
};

struct D3D10_INPUT_ELEMENT_DESC {
    LPCSTR SemanticName;
    UINT SemanticIndex;
    DXGI_FORMAT Format;
    UINT InputSlot;
    UINT AlignedByteOffset;
    D3D10_INPUT_CLASSIFICATION InputSlotClass;
    UINT InstanceDataStepRate;
};

// One piece of a stream-output vertex: ComponentCount components of the output with this
// semantic from StartComponent on, written to buffer OutputSlot. A null SemanticName is a gap of
// ComponentCount components.
struct D3D10_SO_DECLARATION_ENTRY {
    LPCSTR SemanticName;
    UINT SemanticIndex;
    BYTE StartComponent;
    BYTE ComponentCount;
    BYTE OutputSlot;
};
struct D3D10_VIEWPORT {
    INT TopLeftX;
    INT TopLeftY;
    UINT Width;
    UINT Height;
    FLOAT MinDepth;
    FLOAT MaxDepth;
};

using D3D10_RECT = RECT;

struct D3D10_DEPTH_STENCILOP_DESC {
    D3D10_STENCIL_OP StencilFailOp;
    D3D10_STENCIL_OP StencilDepthFailOp;
    D3D10_STENCIL_OP StencilPassOp;
    D3D10_COMPARISON_FUNC StencilFunc;
};

struct D3D10_DEPTH_STENCIL_DESC {
    BOOL DepthEnable;
    D3D10_DEPTH_WRITE_MASK DepthWriteMask;
    D3D10_COMPARISON_FUNC DepthFunc;
    BOOL StencilEnable;
    UINT8 StencilReadMask;
    UINT8 StencilWriteMask;
    D3D10_DEPTH_STENCILOP_DESC FrontFace;
    D3D10_DEPTH_STENCILOP_DESC BackFace;
};

struct D3D10_BLEND_DESC {
    BOOL AlphaToCoverageEnable;
    BOOL BlendEnable[8];
    D3D10_BLEND SrcBlend;
    D3D10_BLEND DestBlend;
    D3D10_BLEND_OP BlendOp;
    D3D10_BLEND SrcBlendAlpha;
    D3D10_BLEND DestBlendAlpha;
    D3D10_BLEND_OP BlendOpAlpha;
    UINT8 RenderTargetWriteMask[8];
};

struct D3D10_RASTERIZER_DESC {
    D3D10_FILL_MODE FillMode;
    D3D10_CULL_MODE CullMode;
    BOOL FrontCounterClockwise;
    INT DepthBias;
    FLOAT DepthBiasClamp;
    FLOAT SlopeScaledDepthBias;
    BOOL DepthClipEnable;
    BOOL ScissorEnable;
    BOOL MultisampleEnable;
    BOOL AntialiasedLineEnable;
};

struct D3D10_SAMPLER_DESC {
    D3D10_FILTER Filter;
    D3D10_TEXTURE_ADDRESS_MODE AddressU;
    D3D10_TEXTURE_ADDRESS_MODE AddressV;
    D3D10_TEXTURE_ADDRESS_MODE AddressW;
    FLOAT MipLODBias;
    UINT MaxAnisotropy;
    D3D10_COMPARISON_FUNC ComparisonFunc;
    FLOAT BorderColor[4];
    FLOAT MinLOD;
    FLOAT MaxLOD;
};

// ---------------------------------------------------------------------------------------------
// Interfaces

struct ID3D10Device;

// Private data under this id is the object's name (bytes of text, no terminator needed); the
// layer gives it to GL as the object's debug label, so capture tools show it.
constexpr GUID WKPDID_D3DDebugObjectName{0x429b8c22, 0x9188, 0x4b0c, {0x87, 0x42, 0xac, 0xb0, 0xbf, 0x85, 0xc2, 0x00}};

struct ID3D10DeviceChild : IUnknown {
    using Parent = IUnknown;
    static constexpr GUID kIid{0x9b7e4c00, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
    // Returns an added reference to the device that created this object.
    virtual void GetDevice(ID3D10Device** ppDevice) = 0;
    // As Direct3D: *pDataSize in, the bytes copied out; DXGI_ERROR_MORE_DATA (with the size) when
    // pData is too small, DXGI_ERROR_NOT_FOUND for an id never set. Setting DataSize 0 removes it.
    virtual HRESULT GetPrivateData(REFGUID guid, UINT* pDataSize, void* pData) = 0;
    virtual HRESULT SetPrivateData(REFGUID guid, UINT DataSize, const void* pData) = 0;
};

struct ID3D10Resource : ID3D10DeviceChild {
    using Parent = ID3D10DeviceChild;
    static constexpr GUID kIid{0x9b7e4c01, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
    virtual void GetType(D3D10_RESOURCE_DIMENSION* rType) = 0;
};

struct ID3D10Buffer : ID3D10Resource {
    using Parent = ID3D10Resource;
    static constexpr GUID kIid{0x9b7e4c02, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
    virtual HRESULT Map(D3D10_MAP MapType, UINT MapFlags, void** ppData) = 0;
    virtual void Unmap() = 0;
    virtual void GetDesc(D3D10_BUFFER_DESC* pDesc) = 0;
};

struct ID3D10Texture1D : ID3D10Resource {
    using Parent = ID3D10Resource;
    static constexpr GUID kIid{0x9b7e4c03, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
    // STAGING textures map as the 2D ones do; a subresource is one mip of one array slice.
    virtual HRESULT Map(UINT Subresource, D3D10_MAP MapType, UINT MapFlags, void** ppData) = 0;
    virtual void Unmap(UINT Subresource) = 0;
    virtual void GetDesc(D3D10_TEXTURE1D_DESC* pDesc) = 0;
};

struct ID3D10Texture2D : ID3D10Resource {
    using Parent = ID3D10Resource;
    static constexpr GUID kIid{0x9b7e4c04, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
    // STAGING textures with CPU read access map for reading; rows are RowPitch bytes apart and
    // row 0 is the top row.
    virtual HRESULT Map(UINT Subresource, D3D10_MAP MapType, UINT MapFlags, D3D10_MAPPED_TEXTURE2D* pMappedTex2D) = 0;
    virtual void Unmap(UINT Subresource) = 0;
    virtual void GetDesc(D3D10_TEXTURE2D_DESC* pDesc) = 0;
};

struct ID3D10Texture3D : ID3D10Resource {
    using Parent = ID3D10Resource;
    static constexpr GUID kIid{0x9b7e4c05, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
    // STAGING textures map with rows RowPitch and depth slices DepthPitch bytes apart.
    virtual HRESULT Map(UINT Subresource, D3D10_MAP MapType, UINT MapFlags, D3D10_MAPPED_TEXTURE3D* pMappedTex3D) = 0;
    virtual void Unmap(UINT Subresource) = 0;
    virtual void GetDesc(D3D10_TEXTURE3D_DESC* pDesc) = 0;
};

struct ID3D10View : ID3D10DeviceChild {
    using Parent = ID3D10DeviceChild;
    static constexpr GUID kIid{0xc902b03f, 0x60a7, 0x49ba, {0x99, 0x36, 0x2a, 0x3a, 0xb3, 0x7a, 0x7e, 0x33}};
    // Returns an added reference to the viewed resource.
    virtual void GetResource(ID3D10Resource** ppResource) = 0;
};

struct ID3D10RenderTargetView : ID3D10View {
    using Parent = ID3D10View;
    static constexpr GUID kIid{0x9b7e4c08, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
    virtual void GetDesc(D3D10_RENDER_TARGET_VIEW_DESC* pDesc) = 0;
};

struct ID3D10DepthStencilView : ID3D10View {
    using Parent = ID3D10View;
    static constexpr GUID kIid{0x9b7e4c09, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
    virtual void GetDesc(D3D10_DEPTH_STENCIL_VIEW_DESC* pDesc) = 0;
};

struct ID3D10ShaderResourceView : ID3D10View {
    using Parent = ID3D10View;
    static constexpr GUID kIid{0x9b7e4c07, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
    virtual void GetDesc(D3D10_SHADER_RESOURCE_VIEW_DESC* pDesc) = 0;
};

struct ID3D10DepthStencilState : ID3D10DeviceChild {
    using Parent = ID3D10DeviceChild;
    static constexpr GUID kIid{0x2b4b1cc8, 0xa4ad, 0x41f8, {0x83, 0x22, 0xca, 0x86, 0xfc, 0x3e, 0xc6, 0x75}};
    virtual void GetDesc(D3D10_DEPTH_STENCIL_DESC* pDesc) = 0;
};

struct ID3D10BlendState : ID3D10DeviceChild {
    using Parent = ID3D10DeviceChild;
    static constexpr GUID kIid{0xedad8d19, 0x8a35, 0x4d6d, {0x85, 0x66, 0x2e, 0xa2, 0x76, 0xcd, 0xe1, 0x61}};
    virtual void GetDesc(D3D10_BLEND_DESC* pDesc) = 0;
};

struct ID3D10RasterizerState : ID3D10DeviceChild {
    using Parent = ID3D10DeviceChild;
    static constexpr GUID kIid{0xa2a07292, 0x89af, 0x4345, {0xbe, 0x2e, 0xc5, 0x3d, 0x9f, 0xbb, 0x6e, 0x9f}};
    virtual void GetDesc(D3D10_RASTERIZER_DESC* pDesc) = 0;
};

struct ID3D10SamplerState : ID3D10DeviceChild {
    using Parent = ID3D10DeviceChild;
    static constexpr GUID kIid{0x9b7e4c0c, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
    virtual void GetDesc(D3D10_SAMPLER_DESC* pDesc) = 0;
};

struct ID3D10InputLayout : ID3D10DeviceChild {
    using Parent = ID3D10DeviceChild;
    static constexpr GUID kIid{0x9b7e4c0b, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
};

struct ID3D10VertexShader : ID3D10DeviceChild {
    using Parent = ID3D10DeviceChild;
    static constexpr GUID kIid{0x9b7e4c0a, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
};

struct ID3D10GeometryShader : ID3D10DeviceChild {
    using Parent = ID3D10DeviceChild;
    static constexpr GUID kIid{0x6316be88, 0x54cd, 0x4040, {0xab, 0x44, 0x20, 0x46, 0x1b, 0xc8, 0x1f, 0x68}};
};

struct ID3D10PixelShader : ID3D10DeviceChild {
    using Parent = ID3D10DeviceChild;
    static constexpr GUID kIid{0x4968b601, 0x9d00, 0x4cde, {0x83, 0x46, 0x8e, 0x7f, 0x67, 0x58, 0x19, 0xb6}};
};

struct ID3D10Asynchronous : ID3D10DeviceChild {
    using Parent = ID3D10DeviceChild;
    static constexpr GUID kIid{0x9b7e4c0d, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
    virtual void Begin() = 0;
    virtual void End() = 0;
    // S_OK with the result in pData once the GPU has passed End, S_FALSE before; without
    // D3D10_ASYNC_GETDATA_DONOTFLUSH the commands before End are flushed so that it gets there.
    virtual HRESULT GetData(void* pData, UINT DataSize, UINT GetDataFlags) = 0;
    virtual UINT GetDataSize() = 0;
};

struct ID3D10Query : ID3D10Asynchronous {
    using Parent = ID3D10Asynchronous;
    static constexpr GUID kIid{0x9b7e4c0e, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
    virtual void GetDesc(D3D10_QUERY_DESC* pDesc) = 0;
};

struct ID3D10Device : IUnknown {
    using Parent = IUnknown;
    static constexpr GUID kIid{0x9b7e4c0f, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};

    // Shader stages. Slots beyond the Direct3D limits are ignored, as the debug layer would report.
    virtual void VSSetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer* const* ppConstantBuffers) = 0;
    virtual void VSSetShaderResources(UINT StartSlot, UINT NumViews, ID3D10ShaderResourceView* const* ppShaderResourceViews) = 0;
    virtual void VSSetSamplers(UINT StartSlot, UINT NumSamplers, ID3D10SamplerState* const* ppSamplers) = 0;
    virtual void VSSetShader(ID3D10VertexShader* pVertexShader) = 0;
    virtual void GSSetShader(ID3D10GeometryShader* pShader) = 0;
    virtual void GSSetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer* const* ppConstantBuffers) = 0;
    virtual void GSSetShaderResources(UINT StartSlot, UINT NumViews, ID3D10ShaderResourceView* const* ppShaderResourceViews) = 0;
    virtual void GSSetSamplers(UINT StartSlot, UINT NumSamplers, ID3D10SamplerState* const* ppSamplers) = 0;
    virtual void PSSetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer* const* ppConstantBuffers) = 0;
    virtual void PSSetShaderResources(UINT StartSlot, UINT NumViews, ID3D10ShaderResourceView* const* ppShaderResourceViews) = 0;
    virtual void PSSetSamplers(UINT StartSlot, UINT NumSamplers, ID3D10SamplerState* const* ppSamplers) = 0;
    virtual void PSSetShader(ID3D10PixelShader* pPixelShader) = 0;

    virtual void VSGetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer** ppConstantBuffers) = 0;
    virtual void VSGetShaderResources(UINT StartSlot, UINT NumViews, ID3D10ShaderResourceView** ppShaderResourceViews) = 0;
    virtual void VSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D10SamplerState** ppSamplers) = 0;
    virtual void VSGetShader(ID3D10VertexShader** ppVertexShader) = 0;
    virtual void GSGetShader(ID3D10GeometryShader** ppGeometryShader) = 0;
    virtual void GSGetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer** ppConstantBuffers) = 0;
    virtual void GSGetShaderResources(UINT StartSlot, UINT NumViews, ID3D10ShaderResourceView** ppShaderResourceViews) = 0;
    virtual void GSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D10SamplerState** ppSamplers) = 0;
    virtual void PSGetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer** ppConstantBuffers) = 0;
    virtual void PSGetShaderResources(UINT StartSlot, UINT NumViews, ID3D10ShaderResourceView** ppShaderResourceViews) = 0;
    virtual void PSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D10SamplerState** ppSamplers) = 0;
    virtual void PSGetShader(ID3D10PixelShader** ppPixelShader) = 0;

    // Input assembler.
    virtual void IASetInputLayout(ID3D10InputLayout* pInputLayout) = 0;
    virtual void IASetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer* const* ppVertexBuffers, const UINT* pStrides, const UINT* pOffsets) = 0;
    virtual void IASetIndexBuffer(ID3D10Buffer* pIndexBuffer, DXGI_FORMAT Format, UINT Offset) = 0;
    virtual void IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY Topology) = 0;
    virtual void IAGetInputLayout(ID3D10InputLayout** ppInputLayout) = 0;
    virtual void IAGetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer** ppVertexBuffers, UINT* pStrides, UINT* pOffsets) = 0;
    virtual void IAGetIndexBuffer(ID3D10Buffer** pIndexBuffer, DXGI_FORMAT* Format, UINT* Offset) = 0;
    virtual void IAGetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY* pTopology) = 0;

    // Draws.
    virtual void Draw(UINT VertexCount, UINT StartVertexLocation) = 0;
    virtual void DrawIndexed(UINT IndexCount, UINT StartIndexLocation, INT BaseVertexLocation) = 0;
    virtual void DrawInstanced(UINT VertexCountPerInstance, UINT InstanceCount, UINT StartVertexLocation, UINT StartInstanceLocation) = 0;
    virtual void DrawIndexedInstanced(UINT IndexCountPerInstance, UINT InstanceCount, UINT StartIndexLocation, INT BaseVertexLocation,
                                      UINT StartInstanceLocation) = 0;
    // Draws as many vertices as the last stream output wrote into the buffer at vertex slot 0.
    virtual void DrawAuto() = 0;
    // Stream output. Offsets: the byte to start writing at; (UINT)-1 goes on after what the buffer
    // already holds. Binding a buffer for stream output unbinds it from the vertex-buffer slots.
    virtual void SOSetTargets(UINT NumBuffers, ID3D10Buffer* const* ppSOTargets, const UINT* pOffsets) = 0;
    virtual void SOGetTargets(UINT NumBuffers, ID3D10Buffer** ppSOTargets, UINT* pOffsets) = 0;

    // Output merger. Binding a resource for output unbinds it from every shader-resource slot.
    virtual void OMSetRenderTargets(UINT NumViews, ID3D10RenderTargetView* const* ppRenderTargetViews, ID3D10DepthStencilView* pDepthStencilView) = 0;
    virtual void OMSetBlendState(ID3D10BlendState* pBlendState, const FLOAT BlendFactor[4], UINT SampleMask) = 0;
    virtual void OMSetDepthStencilState(ID3D10DepthStencilState* pDepthStencilState, UINT StencilRef) = 0;
    virtual void OMGetRenderTargets(UINT NumViews, ID3D10RenderTargetView** ppRenderTargetViews, ID3D10DepthStencilView** ppDepthStencilView) = 0;
    virtual void OMGetBlendState(ID3D10BlendState** ppBlendState, FLOAT BlendFactor[4], UINT* pSampleMask) = 0;
    virtual void OMGetDepthStencilState(ID3D10DepthStencilState** ppDepthStencilState, UINT* pStencilRef) = 0;

    // Rasterizer. RSGetViewports: with pViewports null, *NumViewports receives the bound count;
    // otherwise up to *NumViewports are copied and *NumViewports is left as passed in.
    virtual void RSSetState(ID3D10RasterizerState* pRasterizerState) = 0;
    virtual void RSSetViewports(UINT NumViewports, const D3D10_VIEWPORT* pViewports) = 0;
    virtual void RSSetScissorRects(UINT NumRects, const D3D10_RECT* pRects) = 0;
    virtual void RSGetState(ID3D10RasterizerState** ppRasterizerState) = 0;
    virtual void RSGetViewports(UINT* NumViewports, D3D10_VIEWPORT* pViewports) = 0;
    virtual void RSGetScissorRects(UINT* NumRects, D3D10_RECT* pRects) = 0;

    // Copies and clears.
    virtual void CopyResource(ID3D10Resource* pDstResource, ID3D10Resource* pSrcResource) = 0;
    // As Direct3D 10: formats of one family, the box inside the source, the region inside the
    // destination, no depth-stencil or immutable destination; anything else copies nothing (a
    // debug device says why). pSrcBox null copies the whole source subresource.
    virtual void CopySubresourceRegion(ID3D10Resource* pDstResource, UINT DstSubresource, UINT DstX, UINT DstY, UINT DstZ,
                                       ID3D10Resource* pSrcResource, UINT SrcSubresource, const D3D10_BOX* pSrcBox) = 0;
    virtual void UpdateSubresource(ID3D10Resource* pDstResource, UINT DstSubresource, const D3D10_BOX* pDstBox, const void* pSrcData, UINT SrcRowPitch, UINT SrcDepthPitch) = 0;
    virtual void ClearRenderTargetView(ID3D10RenderTargetView* pRenderTargetView, const FLOAT ColorRGBA[4]) = 0;
    virtual void ClearDepthStencilView(ID3D10DepthStencilView* pDepthStencilView, UINT ClearFlags, FLOAT Depth, UINT8 Stencil) = 0;
    virtual void GenerateMips(ID3D10ShaderResourceView* pShaderResourceView) = 0;

    // Device.
    virtual HRESULT GetDeviceRemovedReason() = 0;
    virtual void ClearState() = 0;
    virtual void Flush() = 0;

    // Creation. A null out-pointer validates only: S_FALSE when the arguments pass, and nothing
    // is left alive.
    virtual HRESULT CreateBuffer(const D3D10_BUFFER_DESC* pDesc, const D3D10_SUBRESOURCE_DATA* pInitialData, ID3D10Buffer** ppBuffer) = 0;
    // pInitialData: one entry per subresource (mip + slice * MipLevels).
    virtual HRESULT CreateTexture1D(const D3D10_TEXTURE1D_DESC* pDesc, const D3D10_SUBRESOURCE_DATA* pInitialData, ID3D10Texture1D** ppTexture1D) = 0;
    virtual HRESULT CreateTexture2D(const D3D10_TEXTURE2D_DESC* pDesc, const D3D10_SUBRESOURCE_DATA* pInitialData, ID3D10Texture2D** ppTexture2D) = 0;
    virtual HRESULT CreateTexture3D(const D3D10_TEXTURE3D_DESC* pDesc, const D3D10_SUBRESOURCE_DATA* pInitialData, ID3D10Texture3D** ppTexture3D) = 0;
    virtual HRESULT CreateShaderResourceView(ID3D10Resource* pResource, const D3D10_SHADER_RESOURCE_VIEW_DESC* pDesc, ID3D10ShaderResourceView** ppSRView) = 0;
    virtual HRESULT CreateRenderTargetView(ID3D10Resource* pResource, const D3D10_RENDER_TARGET_VIEW_DESC* pDesc, ID3D10RenderTargetView** ppRTView) = 0;
    virtual HRESULT CreateDepthStencilView(ID3D10Resource* pResource, const D3D10_DEPTH_STENCIL_VIEW_DESC* pDesc, ID3D10DepthStencilView** ppDepthStencilView) = 0;
    // pShaderBytecodeWithInputSignature: a shader blob (see shader_bytecode.h), as a pass
    // description's pIAInputSignature gives it.
    virtual HRESULT CreateInputLayout(const D3D10_INPUT_ELEMENT_DESC* pInputElementDescs, UINT NumElements, const void* pShaderBytecodeWithInputSignature, SIZE_T BytecodeLength, ID3D10InputLayout** ppInputLayout) = 0;
    virtual HRESULT CreateVertexShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D10VertexShader** ppVertexShader) = 0;
    virtual HRESULT CreateGeometryShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D10GeometryShader** ppGeometryShader) = 0;
    // pShaderBytecode: a geometry shader, or a vertex shader whose outputs are streamed out as
    // they are (no geometry shader runs then).
    virtual HRESULT CreateGeometryShaderWithStreamOutput(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                                         const D3D10_SO_DECLARATION_ENTRY* pSODeclaration, UINT NumEntries,
                                                         UINT OutputStreamStride, ID3D10GeometryShader** ppGeometryShader) = 0;
    virtual HRESULT CreatePixelShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D10PixelShader** ppPixelShader) = 0;
    // Equal descriptions give the same object with one more reference.
    virtual HRESULT CreateBlendState(const D3D10_BLEND_DESC* pBlendStateDesc, ID3D10BlendState** ppBlendState) = 0;
    virtual HRESULT CreateDepthStencilState(const D3D10_DEPTH_STENCIL_DESC* pDepthStencilDesc, ID3D10DepthStencilState** ppDepthStencilState) = 0;
    virtual HRESULT CreateRasterizerState(const D3D10_RASTERIZER_DESC* pRasterizerDesc, ID3D10RasterizerState** ppRasterizerState) = 0;
    virtual HRESULT CreateSamplerState(const D3D10_SAMPLER_DESC* pSamplerDesc, ID3D10SamplerState** ppSamplerState) = 0;
    // D3D10_QUERY_EVENT only; every other query type is E_NOTIMPL.
    virtual HRESULT CreateQuery(const D3D10_QUERY_DESC* pQueryDesc, ID3D10Query** ppQuery) = 0;
};

// ---------------------------------------------------------------------------------------------
// The information queue of the debug device

enum D3D10_MESSAGE_CATEGORY : UINT {
    D3D10_MESSAGE_CATEGORY_APPLICATION_DEFINED = 0,
    D3D10_MESSAGE_CATEGORY_MISCELLANEOUS = 1,
    D3D10_MESSAGE_CATEGORY_INITIALIZATION = 2,
    D3D10_MESSAGE_CATEGORY_CLEANUP = 3,
    D3D10_MESSAGE_CATEGORY_COMPILATION = 4,
    D3D10_MESSAGE_CATEGORY_STATE_CREATION = 5,
    D3D10_MESSAGE_CATEGORY_STATE_SETTING = 6,
    D3D10_MESSAGE_CATEGORY_STATE_GETTING = 7,
    D3D10_MESSAGE_CATEGORY_RESOURCE_MANIPULATION = 8,
    D3D10_MESSAGE_CATEGORY_EXECUTION = 9,
};

enum D3D10_MESSAGE_SEVERITY : UINT {
    D3D10_MESSAGE_SEVERITY_CORRUPTION = 0,
    D3D10_MESSAGE_SEVERITY_ERROR = 1,
    D3D10_MESSAGE_SEVERITY_WARNING = 2,
    D3D10_MESSAGE_SEVERITY_INFO = 3,
};

// The IDs this layer reports (debug_messages.h), and UNKNOWN for application messages.
enum D3D10_MESSAGE_ID : INT {
    D3D10_MESSAGE_ID_UNKNOWN = 0,
#define D3D10_LAYER_MESSAGE_ENUM(name, value, category, severity) D3D10_MESSAGE_ID_##name = value,
    D3D10_LAYER_MESSAGES(D3D10_LAYER_MESSAGE_ENUM)
#undef D3D10_LAYER_MESSAGE_ENUM
};

// GetMessage writes this header followed by the description it points to.
struct D3D10_MESSAGE {
    D3D10_MESSAGE_CATEGORY Category;
    D3D10_MESSAGE_SEVERITY Severity;
    D3D10_MESSAGE_ID ID;
    const char* pDescription;
    SIZE_T DescriptionByteLength;  // the terminating zero included
};

struct D3D10_INFO_QUEUE_FILTER_DESC {
    UINT NumCategories;
    D3D10_MESSAGE_CATEGORY* pCategoryList;
    UINT NumSeverities;
    D3D10_MESSAGE_SEVERITY* pSeverityList;
    UINT NumIDs;
    D3D10_MESSAGE_ID* pIDList;
};

struct D3D10_INFO_QUEUE_FILTER {
    D3D10_INFO_QUEUE_FILTER_DESC AllowList;
    D3D10_INFO_QUEUE_FILTER_DESC DenyList;
};

// Only a debug device answers QueryInterface for it (E_NOINTERFACE otherwise); it shares the
// device's reference count. The device's own reports are stored once per distinct text, in the
// order they were first made. Implemented: the stored messages (count, GetMessage's two-call size protocol,
// clearing), the message-count limit, AddMessage, AddApplicationMessage and muting of stderr.
// Storage and retrieval filters and breaking on a message return E_NOTIMPL (or nothing).
struct ID3D10InfoQueue : IUnknown {
    using Parent = IUnknown;
    static constexpr GUID kIid{0x1b940b17, 0x2642, 0x4d1f, {0xab, 0x1f, 0xb9, 0x9b, 0xad, 0x0c, 0x39, 0x5f}};
    virtual HRESULT SetMessageCountLimit(UINT64 MessageCountLimit) = 0;
    virtual void ClearStoredMessages() = 0;
    // pMessage null: *pMessageByteLength receives the bytes the message needs. Otherwise
    // *pMessageByteLength says how many pMessage holds (DXGI_ERROR_MORE_DATA when too few).
    virtual HRESULT GetMessage(UINT64 MessageIndex, D3D10_MESSAGE* pMessage, SIZE_T* pMessageByteLength) = 0;
    virtual UINT64 GetNumMessagesAllowedByStorageFilter() = 0;
    virtual UINT64 GetNumMessagesDeniedByStorageFilter() = 0;
    virtual UINT64 GetNumStoredMessages() = 0;
    virtual UINT64 GetNumStoredMessagesAllowedByRetrievalFilter() = 0;
    virtual UINT64 GetNumMessagesDiscardedByMessageCountLimit() = 0;
    virtual UINT64 GetMessageCountLimit() = 0;
    virtual HRESULT AddStorageFilterEntries(D3D10_INFO_QUEUE_FILTER* pFilter) = 0;
    virtual HRESULT GetStorageFilter(D3D10_INFO_QUEUE_FILTER* pFilter, SIZE_T* pFilterByteLength) = 0;
    virtual void ClearStorageFilter() = 0;
    virtual HRESULT PushEmptyStorageFilter() = 0;
    virtual HRESULT PushCopyOfStorageFilter() = 0;
    virtual HRESULT PushStorageFilter(D3D10_INFO_QUEUE_FILTER* pFilter) = 0;
    virtual void PopStorageFilter() = 0;
    virtual UINT GetStorageFilterStackSize() = 0;
    virtual HRESULT AddRetrievalFilterEntries(D3D10_INFO_QUEUE_FILTER* pFilter) = 0;
    virtual HRESULT GetRetrievalFilter(D3D10_INFO_QUEUE_FILTER* pFilter, SIZE_T* pFilterByteLength) = 0;
    virtual void ClearRetrievalFilter() = 0;
    virtual HRESULT PushEmptyRetrievalFilter() = 0;
    virtual HRESULT PushCopyOfRetrievalFilter() = 0;
    virtual HRESULT PushRetrievalFilter(D3D10_INFO_QUEUE_FILTER* pFilter) = 0;
    virtual void PopRetrievalFilter() = 0;
    virtual UINT GetRetrievalFilterStackSize() = 0;
    virtual HRESULT AddMessage(D3D10_MESSAGE_CATEGORY Category, D3D10_MESSAGE_SEVERITY Severity, D3D10_MESSAGE_ID ID, LPCSTR pDescription) = 0;
    virtual HRESULT AddApplicationMessage(D3D10_MESSAGE_SEVERITY Severity, LPCSTR pDescription) = 0;
    virtual HRESULT SetBreakOnCategory(D3D10_MESSAGE_CATEGORY Category, BOOL bEnable) = 0;
    virtual HRESULT SetBreakOnSeverity(D3D10_MESSAGE_SEVERITY Severity, BOOL bEnable) = 0;
    virtual HRESULT SetBreakOnID(D3D10_MESSAGE_ID ID, BOOL bEnable) = 0;
    virtual BOOL GetBreakOnCategory(D3D10_MESSAGE_CATEGORY Category) = 0;
    virtual BOOL GetBreakOnSeverity(D3D10_MESSAGE_SEVERITY Severity) = 0;
    virtual BOOL GetBreakOnID(D3D10_MESSAGE_ID ID) = 0;
    virtual void SetMuteDebugOutput(BOOL bMute) = 0;
    virtual BOOL GetMuteDebugOutput() = 0;

protected:
    ~ID3D10InfoQueue() = default;
};
inline constexpr const GUID& IID_ID3D10InfoQueue = ID3D10InfoQueue::kIid;

// Creates a device on an OpenGL 4.5 core context for pSwapChainDesc->OutputWindow (an HWND from
// the framework's window) and its swap chain. DriverType picks the GL driver: HARDWARE a GPU
// driver, WARP Mesa's llvmpipe, REFERENCE Mesa's softpipe; DXGI_ERROR_UNSUPPORTED when that
// driver cannot give a 4.5 core context. pAdapter must be null (one adapter: the GL renderer).
// One device lives at a time (its context stays current from creation on): while one does, this
// fails with DXGI_ERROR_UNSUPPORTED.
HRESULT D3D10CreateDeviceAndSwapChain(IDXGIAdapter* pAdapter, D3D10_DRIVER_TYPE DriverType, HMODULE Software, UINT Flags, UINT SDKVersion, DXGI_SWAP_CHAIN_DESC* pSwapChainDesc, IDXGISwapChain** ppSwapChain, ID3D10Device** ppDevice);

// The same device without a swap chain, for programs that render only to textures: its context
// lives on a hidden window of its own (SDL's video started if it is not, on the offscreen driver
// when there is no display), which goes with the device.
HRESULT D3D10CreateDevice(IDXGIAdapter* pAdapter, D3D10_DRIVER_TYPE DriverType, HMODULE Software, UINT Flags, UINT SDKVersion, ID3D10Device** ppDevice);

// ---------------------------------------------------------------------------------------------
// Blobs: bytes with a size, as compilers hand out code and messages.

struct ID3D10Blob : IUnknown {
    using Parent = IUnknown;
    static constexpr GUID kIid{0x8ba5fb08, 0x5195, 0x40e2, {0xac, 0x58, 0x0d, 0x98, 0x9c, 0x3a, 0x01, 0x02}};
    virtual LPVOID GetBufferPointer() = 0;
    virtual SIZE_T GetBufferSize() = 0;
};
using LPD3D10BLOB = ID3D10Blob*;

// A blob of NumBytes zero bytes (NumBytes 0 gives an empty one).
HRESULT D3D10CreateBlob(SIZE_T NumBytes, LPD3D10BLOB* ppBuffer);

// Names a device object under WKPDID_D3DDebugObjectName (null objects are skipped).
inline void SetDebugObjectName(ID3D10DeviceChild* pChild, const char* pName, UINT Length) {
    if (pChild != nullptr && pName != nullptr) pChild->SetPrivateData(WKPDID_D3DDebugObjectName, Length, pName);
}
template <UINT N>
inline void SetDebugObjectName(ID3D10DeviceChild* pChild, const char (&name)[N]) {
    SetDebugObjectName(pChild, name, N - 1);
}

inline UINT D3D10CalcSubresource(UINT MipSlice, UINT ArraySlice, UINT MipLevels) {
    return MipSlice + ArraySlice * MipLevels;
}
