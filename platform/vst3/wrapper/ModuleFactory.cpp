/*
 * Implements the module's single shared class factory. obtain creates it on first use, lets a
 * callback fill in its descriptions, and hands the same object to later callers until the last
 * reference is released. The description queries copy from those stored entries, and
 * createInstance looks up a class id and asks the new object for the wanted interface. One mutex
 * guards the current-factory pointer, the reference count and the swap of the host context.
 */
#include "wrapper/ModuleFactory.h"

#include <mutex>
#include <new>

#include "vst3/Com.h"
#include "vst3/Strings.h"

namespace vst3 {

namespace {

// Built on first call, so it works even when another static initializer gets here early.
std::mutex& factoryMutex() {
    static std::mutex m;
    return m;
}

// Returns a reference to the pointer so that obtain can set it and release can clear it; both do
// so with factoryMutex held.
ModuleFactory*& currentFactory() {
    static ModuleFactory* f = nullptr;
    return f;
}

} // namespace

IPluginFactory* ModuleFactory::obtain(void (*describe)(FactoryDescription&, std::vector<ClassDescription>&)) {
    std::lock_guard lock(factoryMutex());
    ModuleFactory*& current = currentFactory();
    if (current != nullptr) {
        // Counted directly and not through addRef, which would lock the same non-recursive mutex
        // again and deadlock.
        ++current->refs_;
        return current;
    }
    try {
        auto* f = new ModuleFactory();
        try {
            // Runs with the mutex held, so the callback must not call obtain, addRef or release on
            // the factory. It fills the object before it is published, so a throw leaves current
            // null and the next call can try again.
            describe(f->info_, f->classes_);
        } catch (...) {
            delete f;
            return nullptr;
        }
        current = f;
        return f;
    } catch (...) {
        // Catches a failed allocation of the factory itself; no exception leaves through the
        // module's interface from here.
        return nullptr;
    }
}

ModuleFactory::~ModuleFactory() {
    if (hostContext_ != nullptr) {
        hostContext_->release();
    }
}

tresult ModuleFactory::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) {
        return kInvalidArgument;
    }
    *obj = nullptr;
    if (answers<IPluginFactory3>(this, iid, obj)) {
        // The caller receives its own reference and has to release it.
        addRef();
        return kResultOk;
    }
    return kNoInterface;
}

uint32 ModuleFactory::addRef() {
    std::lock_guard lock(factoryMutex());
    return ++refs_;
}

uint32 ModuleFactory::release() {
    std::unique_lock lock(factoryMutex());
    // Without this test a release at zero would wrap the unsigned count to its maximum.
    if (refs_ == 0) {
        return 0;
    }
    const uint32 left = --refs_;
    if (left == 0) {
        // Cleared under the same lock as the decrement, so obtain cannot hand out an object about
        // to be deleted. The next obtain builds a new factory.
        if (currentFactory() == this) {
            currentFactory() = nullptr;
        }
        // The destructor calls into the host's object, so the lock is dropped first; a call from
        // there back into this file could otherwise deadlock.
        lock.unlock();
        delete this;
    }
    return left;
}

tresult ModuleFactory::getFactoryInfo(PFactoryInfo* info) {
    if (info == nullptr) {
        return kInvalidArgument;
    }
    copyText(info->vendor, info_.vendor);
    copyText(info->url, info_.url);
    copyText(info->email, info_.email);
    info->flags = info_.flags;
    return kResultOk;
}

int32 ModuleFactory::countClasses() { return static_cast<int32>(classes_.size()); }

const ClassDescription* ModuleFactory::classAt(int32 index) const {
    // The sign is tested before the cast, since -1 would turn into a huge size_t.
    if (index < 0 || static_cast<std::size_t>(index) >= classes_.size()) {
        return nullptr;
    }
    return &classes_[static_cast<std::size_t>(index)];
}

tresult ModuleFactory::getClassInfo(int32 index, PClassInfo* info) {
    const ClassDescription* c = classAt(index);
    if (c == nullptr || info == nullptr) {
        return kInvalidArgument;
    }
    // The id is binary and copied whole, whereas the text fields go through copyText, which
    // truncates and zero-fills.
    std::memcpy(info->cid, c->cid.bytes, 16);
    info->cardinality = c->cardinality;
    copyText(info->category, c->category);
    copyText(info->name, c->name);
    return kResultOk;
}

tresult ModuleFactory::getClassInfo2(int32 index, PClassInfo2* info) {
    const ClassDescription* c = classAt(index);
    if (c == nullptr || info == nullptr) {
        return kInvalidArgument;
    }
    std::memcpy(info->cid, c->cid.bytes, 16);
    info->cardinality = c->cardinality;
    copyText(info->category, c->category);
    copyText(info->name, c->name);
    info->classFlags = c->classFlags;
    copyText(info->subCategories, c->subCategories);
    copyText(info->vendor, c->vendor);
    copyText(info->version, c->version);
    copyText(info->sdkVersion, c->sdkVersion);
    return kResultOk;
}

tresult ModuleFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    const ClassDescription* c = classAt(index);
    if (c == nullptr || info == nullptr) {
        return kInvalidArgument;
    }
    // Converting to UTF-16 allocates and may throw, so the exception is turned into a result code
    // here. The struct may then be partly filled.
    try {
        std::memcpy(info->cid, c->cid.bytes, 16);
        info->cardinality = c->cardinality;
        copyText(info->category, c->category);
        copyText16(info->name, c->name);
        info->classFlags = c->classFlags;
        copyText(info->subCategories, c->subCategories);
        copyText16(info->vendor, c->vendor);
        copyText16(info->version, c->version);
        copyText16(info->sdkVersion, c->sdkVersion);
    } catch (...) {
        return kOutOfMemory;
    }
    return kResultOk;
}

tresult ModuleFactory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (obj == nullptr) {
        return kInvalidArgument;
    }
    *obj = nullptr;
    const ClassDescription* found = nullptr;
    // The loop runs on after a match, so with duplicate ids the last entry wins. matches returns
    // false for a null cid, which then ends as kInvalidArgument.
    for (const auto& c : classes_) {
        if (c.cid.matches(cid)) {
            found = &c;
        }
    }
    if (found == nullptr || found->create == nullptr || iid == nullptr) {
        return kInvalidArgument;
    }
    FUnknown* instance = found->create();
    if (instance == nullptr) {
        return kOutOfMemory;
    }
    // The answer holds its own reference; the creation reference goes either way.
    const tresult r = instance->queryInterface(iid, obj);
    // On success the reference taken by queryInterface keeps the object alive; on failure this
    // drops the one that create gave us. Do not use instance after this line.
    instance->release();
    if (r != kResultOk) {
        *obj = nullptr;
        // Any failure code from the object is reported as kNoInterface, with *obj null.
        return kNoInterface;
    }
    return kResultOk;
}

tresult ModuleFactory::setHostContext(FUnknown* context) {
    // The new reference is taken before the old one is dropped, so setting the same context again
    // cannot bring its count to zero in between. A null context just clears the stored one.
    if (context != nullptr) {
        context->addRef();
    }
    std::lock_guard lock(factoryMutex());
    if (hostContext_ != nullptr) {
        hostContext_->release();
    }
    hostContext_ = context;
    return kResultOk;
}

} // namespace vst3
