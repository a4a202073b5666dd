// The maker and class information of MirelumeFX, as every factory version reports it: checked
// on the factory object itself and, when the bundle is built, through the loaded module.
#include <gtest/gtest.h>

#include "MirelumeFXFactory.h"
#include "Vst3TestHost.h"
#include "vst3/Strings.h"

namespace {

using namespace vst3;

// Every check of the factory's texts and ids is kept here, so the directly obtained factory, the
// probe and the built bundle must all report the same. A failed ASSERT leaves only this function;
// the calling test runs on.
void expectMirelumeFXFactory(IPluginFactory* f) {
    ASSERT_NE(f, nullptr);
    PFactoryInfo info{};
    ASSERT_EQ(f->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Brackwell");
    EXPECT_STREQ(info.url, "https://www.brackwell.com");
    EXPECT_STREQ(info.email, "mailto:support@brackwell.com");
    EXPECT_EQ(info.flags, 16);
    ASSERT_EQ(f->countClasses(), 1);

    // Written out byte by byte instead of read from kClassId, so a changed id fails here. Hosts
    // store the class id in projects to find the plug-in again.
    const unsigned char cid[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                   'B',  'k',  'W',  'l',  'M',  'r',  'L',  'F'};
    PClassInfo c1{};
    ASSERT_EQ(f->getClassInfo(0, &c1), kResultOk);
    EXPECT_EQ(std::memcmp(c1.cid, cid, 16), 0);
    EXPECT_EQ(c1.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(c1.category, "Audio Module Class");
    EXPECT_STREQ(c1.name, "Mirelume FX");

    // The caller still owns f, so this takes a share of it instead of adopting the caller's
    // reference.
    auto f2 = ComPtr<IPluginFactory>::share(f).query<IPluginFactory2>();
    ASSERT_TRUE(f2);
    PClassInfo2 c2{};
    ASSERT_EQ(f2->getClassInfo2(0, &c2), kResultOk);
    EXPECT_EQ(std::memcmp(c2.cid, cid, 16), 0);
    EXPECT_EQ(c2.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(c2.category, "Audio Module Class");
    EXPECT_STREQ(c2.name, "Mirelume FX");
    EXPECT_EQ(c2.classFlags, 2u);
    EXPECT_STREQ(c2.subCategories, "Fx|Instrument");
    // The class leaves its vendor empty; the maker's name is given once, in the factory info.
    EXPECT_STREQ(c2.vendor, "");
    EXPECT_STREQ(c2.version, "1.4.1");
    EXPECT_STREQ(c2.sdkVersion, "VST 3.8.1");

    auto f3 = f2.query<IPluginFactory3>();
    ASSERT_TRUE(f3);
    PClassInfoW c3{};
    ASSERT_EQ(f3->getClassInfoUnicode(0, &c3), kResultOk);
    EXPECT_EQ(std::memcmp(c3.cid, cid, 16), 0);
    EXPECT_EQ(c3.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(c3.category, "Audio Module Class");
    // The names are UTF-16 in this version, which EXPECT_STREQ cannot compare, while category and
    // subCategories stay 8-bit.
    EXPECT_EQ(std::u16string(c3.name), u"Mirelume FX");
    EXPECT_EQ(c3.classFlags, 2u);
    EXPECT_STREQ(c3.subCategories, "Fx|Instrument");
    EXPECT_EQ(std::u16string(c3.vendor), u"");
    EXPECT_EQ(std::u16string(c3.version), u"1.4.1");
    EXPECT_EQ(std::u16string(c3.sdkVersion), u"VST 3.8.1");
}

// Lets the factory be described without a real plug-in object, and drives the failed creation
// below.
FUnknown* createNothing() { return nullptr; }

// Appends to classes, so describing twice into one list would show up as a count of 2.
void describeForTest(FactoryDescription& factory, std::vector<ClassDescription>& classes) {
    factory = mirelume::vst3fx::factoryDescription();
    classes.push_back(mirelume::vst3fx::classDescription(&createNothing));
}

TEST(MirelumeFXFactory, DescribesTheMakerAndTheOneClass) {
    // adopt takes over the reference that obtain hands out, so f and again each release their own.
    auto f = ComPtr<IPluginFactory>::adopt(ModuleFactory::obtain(&describeForTest));
    expectMirelumeFXFactory(f.get());
    // A second request gives the same factory with one more reference, still one class.
    auto again = ComPtr<IPluginFactory>::adopt(ModuleFactory::obtain(&describeForTest));
    EXPECT_EQ(again.get(), f.get());
    EXPECT_EQ(again->countClasses(), 1);
    // A class whose creation fails answers with no object.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(f->createInstance(mirelume::vst3fx::kClassId.data(), IComponent::iid.data(), &obj),
              kOutOfMemory);
    // The pointer started as non-null, so null here shows that createInstance cleared it.
    EXPECT_EQ(obj, nullptr);
}

// The real entry around a stand-in plug-in object: the factory, and instances of the effect edition.
TEST(MirelumeFXProbe, EntryServesTheFactoryAndMakesEffectEditionInstances) {
    std::string error;
    auto module = testhost::Module::open(MIRELUME_VST3_FX_PROBE, error);
    ASSERT_NE(module, nullptr) << error;
    expectMirelumeFXFactory(module->factory());
    EXPECT_EQ(module->factoryAgain().get(), module->factory());

    // Locals are destroyed in reverse order: the instance goes first, then its context, and last
    // the module holding its code.
    testhost::HostContext context;
    testhost::Instance inst(module->factory(), mirelume::vst3fx::kClassId, context);
    ASSERT_TRUE(inst.valid());
    ASSERT_TRUE(inst.start(48000.0, 32));
    testhost::Block b(32);
    // Only this sample is written: it must come out at the same frame, while the 1.0 on channel 1
    // comes from the plug-in object.
    b.in[0][3] = 0.5f;
    ASSERT_EQ(b.run(*inst.processor), kResultOk);
    EXPECT_FLOAT_EQ(b.out[0][3], 0.5f);
    EXPECT_FLOAT_EQ(b.out[1][0], 1.0f);
}

#ifdef MIRELUME_VST3_MIRELUME_FX_BUNDLE
TEST(MirelumeFXModule, FactoryThroughTheLoadedModule) {
    std::string error;
    auto module = testhost::Module::open(MIRELUME_VST3_MIRELUME_FX_BUNDLE, error);
    ASSERT_NE(module, nullptr) << error;
    expectMirelumeFXFactory(module->factory());
    EXPECT_EQ(module->factoryAgain().get(), module->factory());
}
#endif

} // namespace
