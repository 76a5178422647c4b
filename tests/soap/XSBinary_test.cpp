#include "soap/XSBinary.h"

#include <gtest/gtest.h>

#include <string>

#include "soap/SOAPDomConvertError.h"

namespace {

std::string EveryByte() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
}

TEST(XSBase64Test, EveryByteValueAndEveryPaddingRoundTrips) {
    const std::string all = EveryByte();
    for (std::size_t length = 0; length <= all.size(); ++length) {
        // Takes the tail, so the lengths 0 to 256 cover all three remainders modulo 3 and each
        // non-empty input ends in 0xFF.
        const std::string bytes = all.substr(all.size() - length);
        EXPECT_EQ(soap::ParseXSBase64(soap::FormatXSBase64(bytes)), bytes) << length;
    }
}

TEST(XSBase64Test, KnownTexts) {
    struct Case {
        const char* bytes;
        const char* text;
    } cases[] = {{"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
                 {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xFF\xFE", "//4="}};
    for (const Case& c : cases) {
        EXPECT_EQ(soap::FormatXSBase64(c.bytes), c.text);
        EXPECT_EQ(soap::ParseXSBase64(c.text), c.bytes);
    }
    EXPECT_EQ(soap::ParseXSBase64(" Zm9v\r\nYmFy \n"), "foobar");
    // The expected string is built by count, since a "\0" literal would convert to an empty
    // string.
    EXPECT_EQ(soap::ParseXSBase64(std::string("AA==")), std::string(1, '\0'));
}

TEST(XSBase64Test, RefusesWhatIsNotBase64) {
    for (const char* text : {"Z", "Zg", "Zg=", "Zm9", "Zg==Zg==", "Z===", "=Zg=", "Zh==", "Zm9=", "Zm-v", "Zm9v_",
                             "Zg=a", "Z\xC3\xA9v", "Zg== ="}) {
        for (auto read : {soap::ParseXSBase64, soap::CanonicalXSBase64}) {
            try {
                read(text);
                ADD_FAILURE() << "read: " << text;
            } catch (const soap::ESOAPDomConvertError& e) {
                EXPECT_NE(e.Message().find("xsd:base64Binary"), std::string::npos) << text;
            }
        }
    }
}

// The canonical text is what the bytes are written as, whether or not the
// text sent had whitespace in it.
TEST(XSBase64Test, CanonicalTextIsTheTextOfItsBytes) {
    const std::string all = EveryByte();
    for (std::size_t length = 0; length <= all.size(); ++length) {
        const std::string text = soap::FormatXSBase64(all.substr(all.size() - length));
        EXPECT_EQ(soap::CanonicalXSBase64(text), text) << length;
        std::string spaced;
        for (std::size_t i = 0; i < text.size(); ++i) spaced += (i % 3 == 1 ? "\r\n " : "") + text.substr(i, 1);
        EXPECT_EQ(soap::CanonicalXSBase64(spaced), text) << length;
    }
    EXPECT_EQ(soap::CanonicalXSBase64(" \t"), "");
}

TEST(XSHexBinaryTest, EveryByteValueRoundTripsInCapitals) {
    const std::string all = EveryByte();
    const std::string text = soap::FormatXSHexBinary(all);
    EXPECT_EQ(text.substr(0, 8), "00010203");
    EXPECT_EQ(text.substr(text.size() - 4), "FEFF");
    EXPECT_EQ(soap::ParseXSHexBinary(text), all);
    EXPECT_EQ(soap::ParseXSHexBinary("deadBEEF"), "\xDE\xAD\xBE\xEF");
    EXPECT_EQ(soap::ParseXSHexBinary(""), "");
    for (const char* refused : {"0", "ABC", "0G", "0x00", "00 11"}) {
        try {
            soap::ParseXSHexBinary(refused);
            ADD_FAILURE() << "read: " << refused;
        } catch (const soap::ESOAPDomConvertError& e) {
            EXPECT_NE(e.Message().find("xsd:hexBinary"), std::string::npos) << refused;
        }
        try {
            soap::CanonicalXSHexBinary(refused);
            ADD_FAILURE() << "canonical: " << refused;
        } catch (const soap::ESOAPDomConvertError& e) {
            EXPECT_NE(e.Message().find("xsd:hexBinary"), std::string::npos) << refused;
        }
    }
    EXPECT_EQ(soap::CanonicalXSHexBinary(" deadBEEF09af\n"), "DEADBEEF09AF");
    EXPECT_EQ(soap::CanonicalXSHexBinary(text), text);
}

// Long texts are read four characters at a time: one character out of
// place anywhere in them, a whitespace or a padding "=" included, is read
// as a character by character reader reads it.
TEST(XSBase64Test, ACharacterAnywhereInALongTextIsReadByTheSameRules) {
    const std::string bytes = EveryByte().substr(0, 39);
    const std::string text = soap::FormatXSBase64(bytes);  // 52 characters, no padding
    for (std::size_t at = 0; at <= text.size(); ++at) {
        const std::string spaced = text.substr(0, at) + " \r\n" + text.substr(at);
        EXPECT_EQ(soap::ParseXSBase64(spaced), bytes) << at;
        EXPECT_EQ(soap::CanonicalXSBase64(spaced), text) << at;
        for (const char* wrong : {"-", "=", "\xC3\xA9", "A"}) {
            const std::string bad = text.substr(0, at) + wrong + text.substr(at);
            // One more alphabet character leaves a group short.
            for (auto read : {soap::ParseXSBase64, soap::CanonicalXSBase64}) {
                try {
                    read(bad);
                    ADD_FAILURE() << "read: " << bad;
                } catch (const soap::ESOAPDomConvertError& e) {
                    EXPECT_NE(e.Message().find("xsd:base64Binary"), std::string::npos) << bad;
                }
            }
        }
    }
    // Padding after whole groups read fast.
    EXPECT_EQ(soap::ParseXSBase64(text + "Zg=="), bytes + "f");
    EXPECT_EQ(soap::ParseXSBase64(text + "Zm8="), bytes + "fo");
}

}  // namespace
