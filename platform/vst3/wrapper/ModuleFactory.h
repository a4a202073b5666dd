#pragma once
// The process-wide class factory of a module: factory information and its classes, through
// all three factory versions.
#include <string>
#include <vector>

#include "vst3/PluginFactory.h"

namespace vst3 {

struct FactoryDescription {
    std::string vendor;
    std::string url;
    std::string email;
    int32 flags = PFactoryInfo::kUnicode;
};

struct ClassDescription {
    Iid cid{};
    int32 cardinality = kManyInstances;
    std::string category;
    std::string name;
    uint32 classFlags = 0;
    std::string subCategories;
    std::string vendor;
    std::string version;
    std::string sdkVersion;
    // Creates one instance holding one reference; null on failure. Must not throw.
    FUnknown* (*create)() = nullptr;
};

class ModuleFactory final : public IPluginFactory3 {
public:
    // The module's factory: the first call builds it from `describe()`, later calls add a
    // reference to the same object. After the last release the next call builds a new one.
    static IPluginFactory* obtain(void (*describe)(FactoryDescription&, std::vector<ClassDescription>&));

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    tresult getFactoryInfo(PFactoryInfo* info) override;
    int32 countClasses() override;
    tresult getClassInfo(int32 index, PClassInfo* info) override;
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override;
    tresult getClassInfo2(int32 index, PClassInfo2* info) override;
    tresult getClassInfoUnicode(int32 index, PClassInfoW* info) override;
    tresult setHostContext(FUnknown* context) override;

private:
    ModuleFactory() = default;
    ~ModuleFactory();
    const ClassDescription* classAt(int32 index) const;

    uint32 refs_ = 1; // guarded by the module's factory mutex
    FactoryDescription info_;
    std::vector<ClassDescription> classes_;
    FUnknown* hostContext_ = nullptr;
};

} // namespace vst3
