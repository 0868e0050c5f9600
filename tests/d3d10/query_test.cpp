// Event queries: what GetData answers before End, after End once the GPU is there, for bad sizes,
// and which query types exist at all.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/d3d10/device.h"
#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

// Polls D3D10 event queries on a test device and checks the result codes their callers depend on.
// MakeEvent supplies the query for two of the tests. One follows a query through the order create,
// End, then GetData until it stops answering S_FALSE, the other ends a query and then removes the
// device under it. The remaining test goes straight to CreateQuery with a table of descriptions.
class QueryTest : public DeviceTest {
protected:
    com::Ptr<ID3D10Query> MakeEvent() {
        const D3D10_QUERY_DESC desc{D3D10_QUERY_EVENT, 0};
        com::Ptr<ID3D10Query> query;
        EXPECT_EQ(S_OK, device->CreateQuery(&desc, query.ReleaseAndGetAddressOf()));
        return query;
    }
};

TEST_F(QueryTest, AnEventIsReachedOnceTheGpuHasPassedEnd) {
    com::Ptr<ID3D10Query> query = MakeEvent();
    ASSERT_TRUE(query);
    BOOL done = TRUE;
    EXPECT_EQ(S_FALSE, query->GetData(&done, sizeof done, 0)) << "nothing was issued yet";
    EXPECT_EQ(sizeof(BOOL), query->GetDataSize());
    D3D10_QUERY_DESC desc{};
    query->GetDesc(&desc);
    EXPECT_EQ(D3D10_QUERY_EVENT, desc.Query);

    // Real work before End: the answer may take a while, but comes without any other call.
    const float red[4] = {1, 0, 0, 1};
    for (int i = 0; i < 20; ++i) device->ClearRenderTargetView(t().backBufferRTV.Get(), red);
    query->Begin();  // ignored for events
    query->End();
    HRESULT hr = S_FALSE;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // S_FALSE means "not yet", so a failure code also leaves the loop at once and reaches the
    // assert below. The deadline turns an event that never arrives into a failed test instead of a
    // hang.
    while ((hr = query->GetData(&done, sizeof done, 0)) == S_FALSE && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(TRUE, done);
    // Asked again, or with nowhere to put the result, it stays reached.
    EXPECT_EQ(S_OK, query->GetData(nullptr, 0, D3D10_ASYNC_GETDATA_DONOTFLUSH));

    // The size has to match the BOOL result: one byte is too small, and a null pointer goes only
    // with size 0, as in the call above.
    EXPECT_EQ(E_INVALIDARG, query->GetData(&done, 1, 0));
    EXPECT_EQ(E_INVALIDARG, query->GetData(nullptr, sizeof done, 0));
    const Image image = Read(device, t().backBuffer.Get());
    EXPECT_EQ(Pack(255, 0, 0, 255), Rgba(image, 10, 10));
}

TEST_F(QueryTest, OnlyEventQueriesAreMade) {
    const struct {
        D3D10_QUERY type;
        UINT misc;
        HRESULT expected;
    } cases[] = {
        {D3D10_QUERY_EVENT, 0, S_OK},
        {D3D10_QUERY_EVENT, 1, E_INVALIDARG},
        {D3D10_QUERY_OCCLUSION, 0, E_NOTIMPL},
        {D3D10_QUERY_TIMESTAMP, 0, E_NOTIMPL},
        {D3D10_QUERY_PIPELINE_STATISTICS, 0, E_NOTIMPL},
    };
    for (const auto& c : cases) {
        const D3D10_QUERY_DESC desc{c.type, c.misc};
        com::Ptr<ID3D10Query> query;
        EXPECT_EQ(c.expected, device->CreateQuery(&desc, query.ReleaseAndGetAddressOf())) << "type " << c.type;
        EXPECT_EQ(c.expected == S_OK, query != nullptr) << "type " << c.type;
    }
    const D3D10_QUERY_DESC event{D3D10_QUERY_EVENT, 0};
    // With nowhere to store a query, success is S_FALSE rather than S_OK, so callers can probe for
    // support without creating anything.
    EXPECT_EQ(S_FALSE, device->CreateQuery(&event, nullptr)) << "a null out-pointer only validates";
    EXPECT_EQ(E_INVALIDARG, device->CreateQuery(nullptr, nullptr));
}

TEST_F(QueryTest, ARemovedDeviceAnswersEveryQueryWithRemoval) {
    com::Ptr<ID3D10Query> query = MakeEvent();
    ASSERT_TRUE(query);
    query->End();
    // End has already been called, so the query would otherwise answer S_FALSE or S_OK; the
    // removal code must replace both. MarkRemoved is a member of the concrete device and not of
    // ID3D10Device, hence the cast.
    dynamic_cast<d3d10::Device*>(device)->MarkRemoved(DXGI_ERROR_DEVICE_REMOVED);
    BOOL done = FALSE;
    EXPECT_EQ(DXGI_ERROR_DEVICE_REMOVED, query->GetData(&done, sizeof done, 0));
}

}  // namespace
}  // namespace d3d10_test
