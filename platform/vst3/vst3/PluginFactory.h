/*
 * Declares how a host discovers and creates the classes in a module. Through the exported entry
 * points it gets an IPluginFactory, counts the classes, reads a description of each by index, and
 * passes the chosen class id to createInstance. The later factory interfaces extend the first by
 * inheritance and add richer descriptions and a host context. The info structs are filled by the
 * plug-in in memory of the caller, so their layouts are fixed by the assertions.
 */
#pragma once
// The module's factory and the base of every plug-in class.
#include <cstddef>

#include "vst3/FUnknown.h"

namespace vst3 {

// The context from initialize is the host's object, seen as FUnknown; ask it for other interfaces
// through queryInterface.
class IPluginBase : public FUnknown {
public:
    using Base = FUnknown;
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;

    static constexpr Iid iid = makeIid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

protected:
    ~IPluginBase() = default;
};

struct PFactoryInfo {
    enum : int32 {
        kNoFlags = 0,
        kClassesDiscardable = 1,
        kLicenseCheck = 2,
        kComponentNonDiscardable = 8,
        kUnicode = 16
    };
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32 flags;
};
// 64 + 256 + 128 bytes of text put flags at 448, and its 4 bytes make 452.
static_assert(sizeof(PFactoryInfo) == 452);
static_assert(offsetof(PFactoryInfo, url) == 64 && offsetof(PFactoryInfo, email) == 320);
static_assert(offsetof(PFactoryInfo, flags) == 448);

// The largest int32, used as a cardinality that sets no practical limit.
inline constexpr int32 kManyInstances = 0x7FFFFFFF;

struct PClassInfo {
    // Sixteen raw bytes, not text: they may contain zeros and have no terminator, so copy them
    // with memcpy.
    char cid[16];
    int32 cardinality;
    char8 category[32];
    char8 name[64];
};
static_assert(sizeof(PClassInfo) == 116);
static_assert(offsetof(PClassInfo, cardinality) == 16 && offsetof(PClassInfo, category) == 20);
static_assert(offsetof(PClassInfo, name) == 52);

// Class flags of an audio module class.
enum : uint32 { kDistributable = 1, kSimpleModeSupported = 2 };

// The first four fields repeat PClassInfo exactly, so classFlags begins at 116, where the shorter
// struct ends.
struct PClassInfo2 {
    char cid[16];
    int32 cardinality;
    char8 category[32];
    char8 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};
static_assert(sizeof(PClassInfo2) == 440);
static_assert(offsetof(PClassInfo2, classFlags) == 116 && offsetof(PClassInfo2, subCategories) == 120);
static_assert(offsetof(PClassInfo2, vendor) == 248 && offsetof(PClassInfo2, version) == 312);
static_assert(offsetof(PClassInfo2, sdkVersion) == 376);

struct PClassInfoW {
    char cid[16];
    int32 cardinality;
    char8 category[32];
    // 64 counts UTF-16 units, so the field takes 128 bytes and moves classFlags from 116 to 180.
    // The category and subCategories fields stay 8-bit in this struct.
    char16 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};
static_assert(sizeof(PClassInfoW) == 696);
static_assert(offsetof(PClassInfoW, name) == 52 && offsetof(PClassInfoW, classFlags) == 180);
static_assert(offsetof(PClassInfoW, subCategories) == 184 && offsetof(PClassInfoW, vendor) == 312);
static_assert(offsetof(PClassInfoW, version) == 440 && offsetof(PClassInfoW, sdkVersion) == 568);

class IPluginFactory : public FUnknown {
public:
    using Base = FUnknown;
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 countClasses() = 0;
    virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
    // Both ids are typed as strings but point to 16 raw bytes; strlen or strcmp would stop at a
    // zero byte inside them.
    virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;

    static constexpr Iid iid = makeIid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

protected:
    ~IPluginFactory() = default;
};

// Single inheritance keeps the base functions in their places: getClassInfo2 is the eighth entry,
// after three from FUnknown and four from IPluginFactory. Append new functions in a derived
// interface and leave these untouched.
class IPluginFactory2 : public IPluginFactory {
public:
    using Base = IPluginFactory;
    virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;

    static constexpr Iid iid = makeIid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

protected:
    ~IPluginFactory2() = default;
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    using Base = IPluginFactory2;
    virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;

    static constexpr Iid iid = makeIid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

protected:
    ~IPluginFactory3() = default;
};

// The module's exported entry points (C linkage).
using GetFactoryProc = IPluginFactory* (*)();
using ModuleEntryProc = bool (*)(void* sharedLibraryHandle);
using ModuleExitProc = bool (*)();

} // namespace vst3
