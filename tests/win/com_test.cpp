// Reference counting and QueryInterface of the COM base.
#include "platform/win/com.h"

#include <gtest/gtest.h>


namespace {

// Checks reference counts and interface lookup on a small hierarchy: Dog implements IDog, which
// derives from IAnimal, and the unrelated IPet. Dog lists only IDog and IPet, so a query for
// IAnimal has to reach past the listed interfaces to a parent. The tests compare the counts that
// AddRef and Release return with exact values, a new object starting at 1.
struct IAnimal : IUnknown {
    using Parent = IUnknown;
    static constexpr GUID kIid{0x11111111, 0x1111, 0x1111, {1, 1, 1, 1, 1, 1, 1, 1}};
    virtual int Legs() = 0;
};
struct IDog : IAnimal {
    using Parent = IAnimal;
    static constexpr GUID kIid{0x22222222, 0x2222, 0x2222, {2, 2, 2, 2, 2, 2, 2, 2}};
};
struct IPet : IUnknown {
    using Parent = IUnknown;
    static constexpr GUID kIid{0x33333333, 0x3333, 0x3333, {3, 3, 3, 3, 3, 3, 3, 3}};
};

int g_destroyed = 0;

class Dog final : public com::Object<IDog, IPet> {
public:
    int Legs() override { return 4; }
    ~Dog() override { ++g_destroyed; }
};

TEST(Com, ReleaseReturnsTheCountLeftAndDeletesAtZero) {
    g_destroyed = 0;
    auto* dog = new Dog;
    EXPECT_EQ(dog->AddRef(), 2u);
    EXPECT_EQ(dog->Release(), 1u);
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(dog->Release(), 0u);
    EXPECT_EQ(g_destroyed, 1);
}

TEST(Com, QueryInterfaceWalksParentsAndAddsAReference) {
    auto* dog = new Dog;
    IAnimal* animal = nullptr;
    ASSERT_EQ(dog->QueryInterface(IAnimal::kIid, reinterpret_cast<void**>(&animal)), S_OK);
    EXPECT_EQ(animal->Legs(), 4);
    IPet* pet = nullptr;
    ASSERT_EQ(dog->QueryInterface(IPet::kIid, reinterpret_cast<void**>(&pet)), S_OK);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(pet->QueryInterface(IUnknown::kIid, reinterpret_cast<void**>(&unknown)), S_OK);
    const GUID other{0x44444444, 0, 0, {}};
    // Starts non-null so that the check below proves a failed query writes null.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(dog->QueryInterface(other, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    // Four references are out: one from new and one from each of three successful queries.
    // Releasing through different interfaces counts down a single total: 3, 2, 1, 0.
    EXPECT_EQ(unknown->Release(), 3u);
    EXPECT_EQ(pet->Release(), 2u);
    EXPECT_EQ(animal->Release(), 1u);
    EXPECT_EQ(dog->Release(), 0u);
}

TEST(Com, PtrHoldsOneReferenceAndAdoptTakesOne) {
    auto* dog = new Dog;
    {
        com::Ptr<IDog> a(dog);  // adds
        com::Ptr<IDog> b = a;   // adds
        // The references of new, a and b make 3, so this one is the fourth.
        EXPECT_EQ(dog->AddRef(), 4u);
        dog->Release();
        com::Ptr<IDog> c = std::move(b);
        EXPECT_FALSE(b);
    }
    // Moving b into c added nothing, so the block's end dropped two references, from 3 to 1, and
    // this makes 2.
    EXPECT_EQ(dog->AddRef(), 2u);
    auto adopted = com::Ptr<IDog>::Adopt(dog);
    EXPECT_EQ(dog->Release(), 1u);  // the adopted reference remains
    adopted.Reset();
}

}  // namespace
