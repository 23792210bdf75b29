/*
 * Tests the in-memory byte stream: writing and reading bytes or charset-encoded text, moving the
 * position, truncating, copying between streams, saving to and loading from files, and reaching
 * the same members by name through the Dispatch interface. Most tests build their stream with
 * binary_stream, which opens it, fills it and rewinds it. A stream must be opened before any read
 * or write, and a stream that is closed and opened again is empty.
 */
#include "host/stream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/file_bytes.h"
#include "support/test_host.h"

namespace {

using host::ByteString;
using host::Stream;
using host::Variant;
namespace fs = std::filesystem;

using testing_support::file_bytes;
using testing_support::write_bytes;

// Counts only the direct entries of folder, not those in subfolders, so any leftover file beside
// the saved one raises the count above 1.
std::size_t entries_in(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// An open stream of the given type holding `bytes`, at Position 0.
std::unique_ptr<Stream> binary_stream(std::string_view bytes) {
    auto s = std::make_unique<Stream>();
    s->Open();
    s->Write(bytes);
    // Rewinds after the write so the first Read starts at byte 0 instead of at the end.
    s->set_Position(0);
    return s;
}

TEST(Stream, Gb2312TextRoundTripStoresGbkBytes) {
    Stream s;
    s.set_Type(Stream::Text);
    s.set_Charset("GB2312");
    s.Open();
    s.WriteText("中文", Stream::WriteLine);
    s.WriteText("v2😀");
    // The emoji has no GBK form, so it is stored as a numeric character reference, and WriteLine
    // ends the first write with CR LF; the size is 4 + 2 + 2 + 9 = 17 bytes.
    const std::string on_disk = "\xD6\xD0\xCE\xC4\r\nv2&#128512;";
    EXPECT_EQ(s.Size(), static_cast<long>(on_disk.size()));
    EXPECT_TRUE(s.EOS());

    s.set_Position(0);
    EXPECT_EQ(s.ReadText(), "中文\r\nv2&#128512;");

    s.set_Position(0);
    s.set_Type(Stream::Binary);
    // Read with no count returns every byte from the position to the end.
    EXPECT_EQ(s.Read().data, on_disk);
}

struct CharsetCase {
    const char* charset;
    long bytes_for_three_chars;
};

TEST(Stream, ReadTextCountsCharactersInTheCharset) {
    for (const auto& c : {CharsetCase{"gb2312", 5}, CharsetCase{"GBK", 5}, CharsetCase{"utf-8", 7}}) {
        Stream s;
        s.set_Type(Stream::Text);
        s.set_Charset(c.charset);
        s.Open();
        s.WriteText("中文ab");
        s.set_Position(0);
        // Counts are in characters. In the GB charsets each Chinese character takes two bytes, so
        // three characters end at byte 5; in UTF-8 they take three bytes each, ending at byte 7.
        EXPECT_EQ(s.ReadText(3), "中文a") << c.charset;
        EXPECT_EQ(s.Position(), c.bytes_for_three_chars) << c.charset;
        EXPECT_EQ(s.ReadText(), "b") << c.charset;
    }
}

TEST(Stream, ReadTextByLines) {
    Stream s;
    s.set_Type(Stream::Text);
    s.Open();
    s.WriteText("第一\r\nsecond\nlast");
    s.set_Position(0);
    // Both CR LF and a bare LF end a line, and neither is returned; the last line needs no
    // terminator.
    EXPECT_EQ(s.ReadText(Stream::ReadLine), "第一");
    EXPECT_EQ(s.ReadText(Stream::ReadLine), "second");
    EXPECT_EQ(s.ReadText(Stream::ReadLine), "last");
    EXPECT_TRUE(s.EOS());
}

TEST(Stream, OtherCharsetsAreRefused) {
    Stream s;
    EXPECT_EQ(host::ignore_errors([&] { s.set_Charset("big5"); }), host::err::InvalidCall);
    // A refused charset leaves the previous one, here the default, in place.
    EXPECT_EQ(s.Charset(), "gb2312");
}

TEST(Stream, WritingAtPositionOverwritesAndExtends) {
    auto s = binary_stream("abcdef");
    s->set_Position(4);
    // Writing at 4 overwrites the last two bytes and appends one: abcdef becomes abcdXYZ, size 7.
    s->Write(ByteString{"XYZ"});
    EXPECT_EQ(s->Size(), 7);
    EXPECT_EQ(s->Position(), 7);
    EXPECT_TRUE(s->EOS());
    s->set_Position(2);
    EXPECT_EQ(s->Read(2).data, "cd");
    // After reading two bytes from 2 the position is 4, and SetEOS cuts everything from there.
    s->SetEOS();
    EXPECT_EQ(s->Size(), 4);
    s->set_Position(0);
    EXPECT_EQ(s->Read(-1).data, "abcd");
    // A position past the end, 5 in a 4-byte stream, is refused.
    EXPECT_EQ(host::ignore_errors([&] { s->set_Position(5); }), host::err::InvalidCall);
}

TEST(Stream, CopyToCopiesPartIntoTheTargetAtItsPosition) {
    auto source = binary_stream("0123456789");
    auto target = binary_stream("abcd");
    source->set_Position(3);
    target->set_Position(2);
    // Copies four bytes, 3456, over the target's cd at its position 2, advancing both positions by
    // four.
    source->CopyTo(*target, 4);
    EXPECT_EQ(source->Position(), 7);
    EXPECT_EQ(target->Position(), 6);
    // With no count the remaining 789 is written from the target's position 6, giving ab3456789.
    source->CopyTo(*target);  // the rest
    target->set_Position(0);
    EXPECT_EQ(target->Read().data, "ab3456789");
}

TEST(Stream, ClosedStreamsAndWrongTypesAreRefused) {
    Stream s;
    EXPECT_EQ(host::ignore_errors([&] { s.Write("x"); }), host::err::InvalidCall);
    s.Open();
    // A stream whose type was never set reads as binary, so ReadText is refused.
    EXPECT_EQ(host::ignore_errors([&] { s.ReadText(); }), host::err::InvalidCall);
    s.Write("x");
    // With the position at 1 after the write, changing the type is refused; the first test changes
    // it only after rewinding to 0.
    EXPECT_EQ(host::ignore_errors([&] { s.set_Type(Stream::Text); }), host::err::InvalidCall);
    s.Close();
    s.Open();
    EXPECT_EQ(s.Size(), 0);
}

class StreamFiles : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    fs::path file = dir.path() / "out.bin";
};

TEST_F(StreamFiles, SaveToFileCreateOnlyOrOverwrite) {
    write_bytes(file, "old");
    // The explicit length keeps the NUL byte and the five bytes after it.
    auto s = binary_stream(std::string_view("new\0bytes", 9));
    EXPECT_EQ(host::ignore_errors([&] { s->SaveToFile(file, Stream::SaveCreateNotExist); }), host::err::FileExists);
    EXPECT_EQ(file_bytes(file), "old");
    s->SaveToFile(file, Stream::SaveCreateOverwrite);
    EXPECT_EQ(file_bytes(file), std::string("new\0bytes", 9));
    EXPECT_EQ(entries_in(dir.path()), 1u);  // no temporary file left behind
}

TEST_F(StreamFiles, SaveToFileInMissingFolderRaisesPathNotFound) {
    auto s = binary_stream("x");
    EXPECT_EQ(host::ignore_errors([&] { s->SaveToFile(dir.path() / "none" / "x.bin"); }), host::err::PathNotFound);
}

TEST_F(StreamFiles, LoadFromFileReplacesTheContent) {
    write_bytes(file, std::string("\xD6\xD0\x00\xFF", 4));
    auto s = binary_stream("previous content");
    s->LoadFromFile(file);
    EXPECT_EQ(s->Position(), 0);
    EXPECT_EQ(s->Read().data, std::string("\xD6\xD0\x00\xFF", 4));
    EXPECT_EQ(host::ignore_errors([&] { s->LoadFromFile(dir.path() / "missing"); }), host::err::FileNotFound);
}

TEST_F(StreamFiles, MembersByName) {
    auto s = std::make_shared<Stream>();
    host::Dispatch& obj = *s;
    // Member names match without regard to case, so type and Type reach the same property. The
    // value 2 selects text, since WriteText then succeeds, and 1 later switches back so that Read
    // returns bytes.
    obj.put("type", 2);
    obj.put("Charset", "utf-8");
    obj.call("Open");
    obj.call("WriteText", {"中"});
    // 中 is three bytes in UTF-8.
    EXPECT_EQ(obj.get("Size"), Variant(3));
    obj.put("Position", 0);
    obj.put("Type", 1);
    const Variant bytes = obj.call("Read");
    ASSERT_TRUE(bytes.is_bytes());
    EXPECT_EQ(bytes.bytes(), "中");

    auto copy = std::make_shared<Stream>();
    copy->Open();
    obj.put("Position", 0);
    // Copying from position 0 with a count of 3 moves the whole content and leaves obj at its end,
    // hence EOS is true below.
    obj.call("CopyTo", {Variant(copy), 3});
    obj.call("SaveToFile", {file.string(), 2});
    EXPECT_EQ(file_bytes(file), "中");
    EXPECT_EQ(copy->Size(), 3);
    EXPECT_EQ(obj.get("EOS"), Variant(true));
}

}  // namespace
