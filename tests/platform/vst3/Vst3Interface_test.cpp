// Our declarations of the binary interface against the documented identifiers: a wrong byte
// here makes a host hand us (or us hand a host) an object of another interface.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "vst3/AudioProcessor.h"
#include "vst3/Com.h"
#include "vst3/Component.h"
#include "vst3/EditController.h"
#include "vst3/HostApplication.h"
#include "vst3/PlugView.h"
#include "vst3/Strings.h"

namespace {

// Prints the bytes in the order they lie in memory, so a swapped byte shows up at its place in the
// text.
std::string hexOf(const vst3::Iid& id) {
    std::string out;
    // Two digits and the terminating zero.
    char buf[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", id.bytes[i]);
        out += buf;
        // Dashes after bytes 4, 6, 8 and 10 give the usual groups of 8, 4, 4, 4 and 12 digits.
        if (i == 3 || i == 5 || i == 7 || i == 9) {
            out += '-';
        }
    }
    return out;
}

struct DocumentedIid {
    const char* name;
    vst3::Iid iid;
    const char* text; // as the interface documentation writes it
};

TEST(Vst3Interface, IdentifiersMatchTheDocumentedValues) {
    const DocumentedIid table[] = {
        {"FUnknown", vst3::FUnknown::iid, "00000000-0000-0000-C000-000000000046"},
        {"IPluginBase", vst3::IPluginBase::iid, "22888DDB-156E-45AE-8358-B34808190625"},
        {"IPluginFactory", vst3::IPluginFactory::iid, "7A4D811C-5211-4A1F-AED9-D2EE0B43BF9F"},
        {"IPluginFactory2", vst3::IPluginFactory2::iid, "0007B650-F24B-4C0B-A464-EDB9F00B2ABB"},
        {"IPluginFactory3", vst3::IPluginFactory3::iid, "4555A2AB-C123-4E57-9B12-291036878931"},
        {"IComponent", vst3::IComponent::iid, "E831FF31-F2D5-4301-928E-BBEE25697802"},
        {"IAudioProcessor", vst3::IAudioProcessor::iid, "42043F99-B7DA-453C-A569-E79D9AAEC33D"},
        {"IEditController", vst3::IEditController::iid, "DCD7BBE3-7742-448D-A874-AACC979C759E"},
        {"IComponentHandler", vst3::IComponentHandler::iid, "93A0BEA3-0BD0-45DB-8E89-0B0CC1E46AC6"},
        {"IMidiMapping", vst3::IMidiMapping::iid, "DF0FF9F7-49B7-4669-B63A-B7327ADBF5E5"},
        {"IBStream", vst3::IBStream::iid, "C3BF6EA2-3099-4752-9B6B-F9901EE33E9B"},
        {"IEventList", vst3::IEventList::iid, "3A2C4214-3463-49FE-B2C4-F397B9695A44"},
        {"IParameterChanges", vst3::IParameterChanges::iid, "A4779663-0BB6-4A56-B443-84A8466FEB9D"},
        {"IParamValueQueue", vst3::IParamValueQueue::iid, "01263A18-ED07-4F6F-98C9-D3564686F9BA"},
        {"IHostApplication", vst3::IHostApplication::iid, "58E595CC-DB2D-4969-8B6A-AF8C36A664E5"},
        {"IConnectionPoint", vst3::kConnectionPointIid, "70A4156F-6E6E-4026-9891-48BFAA60D8D1"},
        {"IPlugView", vst3::IPlugView::iid, "5BC32507-D060-49EA-A615-1B522B755B29"},
        {"IPlugFrame", vst3::IPlugFrame::iid, "367FAF01-AFA9-4693-8D4D-A2A0ED0882A3"},
        {"IRunLoop", vst3::IRunLoop::iid, "18C35366-9776-4F1A-9C5B-83857A871389"},
        {"IEventHandler", vst3::IEventHandler::iid, "561E65C9-13A0-496F-813A-2C35654D7983"},
        {"ITimerHandler", vst3::ITimerHandler::iid, "10BDD94F-4142-4774-821F-AD8FECA72CA9"},
    };
    for (const auto& row : table) {
        // Compared as text, so a failure prints both identifiers in readable form.
        EXPECT_EQ(hexOf(row.iid), row.text) << row.name;
    }
    // Byte order as a Linux host sends it (seen in a real host's queryInterface call).
    const unsigned char factory2[16] = {0x00, 0x07, 0xB6, 0x50, 0xF2, 0x4B, 0x4C, 0x0B,
                                        0xA4, 0x64, 0xED, 0xB9, 0xF0, 0x0B, 0x2A, 0xBB};
    // Checks the raw bytes without going through hexOf, so an error in the formatting cannot hide
    // one in the identifier. A null pointer has to count as no match.
    EXPECT_TRUE(vst3::IPluginFactory2::iid.matches(factory2));
    EXPECT_FALSE(vst3::IPluginFactory2::iid.matches(nullptr));
}

TEST(Vst3Interface, FourCharacterCodesPutTheFirstCharacterFirst) {
    // Each of the four words is stored with its highest byte first. "BkWl" becomes 42 6B 57 6C and
    // "MrLF" becomes 4D 72 4C 46, so the characters can be read in order in the identifier.
    const vst3::Iid cid =
        vst3::makeIid(0xf2aee70d, 0x00de4f4e, vst3::fourCharCode("BkWl"), vst3::fourCharCode("MrLF"));
    EXPECT_EQ(hexOf(cid), "F2AEE70D-00DE-4F4E-426B-576C4D724C46");
}

// A face answering its own interface and every base, nothing else.
class CountingStream final : public vst3::IBStream {
public:
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override {
        *obj = nullptr;
        // A successful query hands the caller a reference of its own, so the count goes up here
        // and only here. On refusal the pointer stays null and the count unchanged.
        if (vst3::answers<vst3::IBStream>(this, iid, obj)) {
            addRef();
            return vst3::kResultOk;
        }
        return vst3::kNoInterface;
    }
    vst3::uint32 addRef() override { return refs.add(); }
    // Only counts and never deletes, which allows the test to keep the object on the stack.
    vst3::uint32 release() override { return refs.drop(); }
    // The stream calls are there only to make the class concrete; the test uses just the three
    // calls above.
    vst3::tresult read(void*, vst3::int32, vst3::int32*) override { return vst3::kNotImplemented; }
    vst3::tresult write(void*, vst3::int32, vst3::int32*) override { return vst3::kNotImplemented; }
    vst3::tresult seek(vst3::int64, vst3::int32, vst3::int64*) override { return vst3::kNotImplemented; }
    vst3::tresult tell(vst3::int64*) override { return vst3::kNotImplemented; }
    vst3::RefCount refs;
};

TEST(Vst3Interface, QueryWalksTheBaseChainAndCountsReferences) {
    CountingStream stream;
    {
        // The object starts with one reference and share adds another, which makes two.
        auto owner = vst3::ComPtr<vst3::IBStream>::share(&stream);
        EXPECT_EQ(stream.refs.value(), 2u);
        // The pointer returned is a temporary: it raises the count to 3 and gives its reference
        // back at the end of the statement. The refused query must add none, so the count is 2
        // again below.
        EXPECT_TRUE(owner.query<vst3::FUnknown>());
        EXPECT_FALSE(owner.query<vst3::IEventList>());
        EXPECT_EQ(stream.refs.value(), 2u);
    }
    // The owner has released its share at the end of the block, leaving the reference the object
    // started with.
    EXPECT_EQ(stream.refs.value(), 1u);
}

TEST(Vst3Interface, TextFieldsTruncateAndTerminate) {
    char small[6];
    // The array size limits the copy: six chars hold five letters and the terminating zero.
    vst3::copyText(small, "Brackwell");
    EXPECT_STREQ(small, "Brack");

    vst3::char16 wide[4];
    vst3::copyText16(wide, "a\xC3\xA9z!"); // a, e-acute, z, ! -> three units fit
    EXPECT_EQ(std::u16string(wide), u"a\u00E9z");
    // The length passed includes the terminating zero, and the result stops before it.
    EXPECT_EQ(vst3::utf16ToUtf8(wide, 4), "a\xC3\xA9z");

    // A pair that would be cut in half is dropped whole; a lone surrogate reads as U+FFFD.
    vst3::char16 two[3];
    // The four bytes are U+1D11E, which needs two UTF-16 units. After the x and the space for the
    // terminator only one unit is left.
    vst3::copyText16(two, "x\xF0\x9D\x84\x9E");
    EXPECT_EQ(std::u16string(two), u"x");
    const vst3::char16 lone[] = {0xD800, u'q', 0};
    // The three bytes EF BF BD are U+FFFD in UTF-8. The q after the lone surrogate must survive.
    EXPECT_EQ(vst3::utf16ToUtf8(lone, 3), "\xEF\xBF\xBDq");
    // 0xFF never occurs in valid UTF-8, so it is replaced and reading goes on with the next byte.
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(vst3::utf8ToUtf16("\xFF"
                                "b"),
              u"\uFFFDb");
}

} // namespace
