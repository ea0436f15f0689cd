#include "djvu/djvu_document.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "djvu/big_endian.h"
#include "djvu/bzz_decoder.h"
#include "djvu/djvu_directory.h"
#include "djvu/zp_decoder.h"

namespace {

// Documents made by DjVuLibre's own tools (djvm, minidjvu, djvmcvt, and
// djvused for titles, shared annotations and thumbnails), with pages that
// djvused's save-page-with wrote of them.
std::string fixture(const std::string& name) {
  std::ifstream file(std::string(FIXTURES_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A document ("") and the files beside it, by name.
using Files = std::map<std::string, std::string>;

// What a reader was asked: how many reads of each name, and the largest.
struct Asked {
  std::map<std::string, int> reads;
  std::size_t largest = 0;
  std::size_t count(const std::string& name) const { return reads.count(name); }
};

// Reads the files, noting what it is asked in asked, where given.
DjvuDocument::ReadAt reader_of(Files files, Asked* asked = nullptr) {
  return [files = std::move(files), asked](const std::string& name, std::uint64_t offset, std::size_t size,
                                           std::string& into) {
    if (asked) {
      ++asked->reads[name];
      asked->largest = std::max(asked->largest, size);
    }
    const auto file = files.find(name);
    if (file == files.end()) return false;
    if (offset < file->second.size()) into.append(file->second, static_cast<std::size_t>(offset), size);
    return true;
  };
}

DjvuDocument::ReadAt reader_of(const std::string& bytes) { return reader_of(Files{{"", bytes}}); }

// An indirect document that djvmcvt -i made of
// shared-annotations-titles-thumbnails.djvu: its index as the document, and
// its files beside it.
Files indirect_shared_annotations() {
  const std::string folder = "indirect-shared-annotations/";
  Files files{{"", fixture(folder + "index.djvu")}};
  for (const char* name :
       {"p1.djvu", "p1.iff", "p1.thumb", "p2.djvu", "p3.djvu", "p3.iff", "p4.djvu", "p5.djvu", "p5.iff",
        "p6.djvu", "p7.djvu", "p7.iff", "p7.thumb", "shared_anno.iff"})
    files[name] = fixture(folder + name);
  return files;
}

// The 25000 bytes that text-in-three-blocks.bzz holds (bzz -e10): words
// picked by a linear congruential generator.
std::string text_in_three_blocks() {
  const char* const words[] = {
      "page", "book", "the", "of", "DjVu", "scan", "\n", "1869", "\xd0\xba\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0"};
  std::uint32_t x = 12345;
  std::string text;
  while (text.size() < 25000) {
    x = (x * 1103515245U + 12345U) & 0x7FFFFFFFU;
    text += words[(x >> 16) % 9];
    text += ' ';
  }
  return text.substr(0, 25000);
}

TEST(Bzz, DecodesWhatDjvuLibresBzzEncodesAndRefusesWhatIsNotWhole) {
  EXPECT_EQ(decode_bzz(fixture("abracadabra.bzz"), 100), "abracadabra");
  const std::string stream = fixture("text-in-three-blocks.bzz");
  EXPECT_EQ(decode_bzz(stream, 25000), text_in_three_blocks());
  // No more than it may give, however large a block says it is.
  EXPECT_FALSE(decode_bzz(stream, 24999));
  EXPECT_FALSE(decode_bzz(std::string(64, '\0'), 1 << 20));  // a block of 16 MiB
  // Cut short, or bytes changed: the blocks' ends no longer add up.
  EXPECT_FALSE(decode_bzz(stream.substr(0, stream.size() / 2), 25000));
  std::string changed = stream;
  changed[100] = static_cast<char>(changed[100] ^ 0x10);
  EXPECT_NE(decode_bzz(changed, 25000), text_in_three_blocks());
}

// Past its input's end the Z'-coder reads bits of 1 for a few bytes, no
// further: a stream cut short is not decoded on and on from nothing.
TEST(Bzz, ReadsOnlyAFewBytesPastTheEndOfAStream) {
  const std::string stream = fixture("text-in-three-blocks.bzz");
  ZpDecoder whole(stream);
  ZpDecoder::Context context = 0;
  // Each decision takes no more than a few bits of the stream.
  for (std::size_t bit = 0; bit < 8 * stream.size(); ++bit) whole.decode(context);
  EXPECT_FALSE(whole.ran_out());
  ZpDecoder nothing("");
  for (int bit = 0; bit < 8 * 64 && !nothing.ran_out(); ++bit) nothing.decode_pass_through();
  EXPECT_TRUE(nothing.ran_out());
  // The first 40 bytes of a stream whose blocks hold 25000 bytes.
  BzzFault fault = BzzFault::kMoreThanAllowed;
  EXPECT_FALSE(decode_bzz(stream.substr(0, 40), 25000, &fault));
  EXPECT_EQ(fault, BzzFault::kNotSound);
}

// A directory of 1.3 KB that decodes to 197 MB is refused once it has
// given more than 256 bytes for each byte read, past one block; bytes put
// after its stream, in the chunk, do not make room for more.
TEST(DjvuDirectory, RefusesADirectoryThatDecodesToFarMoreThanItsBytesHold) {
  const std::string bomb = fixture("hostile/directory-bomb.djvu");
  const std::string chunk = bomb.substr(24);
  for (const std::size_t padding : {std::size_t{0}, std::size_t{1} << 20}) {
    SCOPED_TRACE(padding);
    std::string why;
    bool refused = false;
    EXPECT_FALSE(read_directory(chunk + std::string(padding, '\xff'), why, &refused));
    EXPECT_TRUE(refused);
    EXPECT_EQ(why, "its directory decodes to far more than its bytes can hold");
  }
  // Within the bound, a directory that does not add up goes to djvused.
  std::string why;
  bool refused = false;
  EXPECT_FALSE(read_directory(std::string("\x01\x00\x02", 3) + fixture("abracadabra.bzz"), why, &refused));
  EXPECT_FALSE(refused);
}

TEST(DjvuDirectory, ListsEachFileWithItsKindIdAndTitle) {
  const std::string document = fixture("shared-annotations-titles-thumbnails.djvu");
  const std::uint32_t size = read_big_endian(document, 20);
  std::string why;
  const std::optional<Directory> directory = read_directory(document.substr(24, size), why);
  ASSERT_TRUE(directory) << why;
  EXPECT_TRUE(directory->bundled);
  using Kind = DirectoryEntry::Kind;
  // As djvused -e ls lists it.
  const std::vector<std::tuple<Kind, std::string, std::string, std::uint32_t>> expected = {
      {Kind::kIncluded, "p1.iff", "", 21}, {Kind::kSharedAnnotations, "shared_anno.iff", "", 63},
      {Kind::kPage, "p1.djvu", "", 141},   {Kind::kPage, "p2.djvu", "x", 141},
      {Kind::kIncluded, "p3.iff", "", 21}, {Kind::kPage, "p3.djvu", "", 141},
      {Kind::kPage, "p4.djvu", "", 141},   {Kind::kIncluded, "p5.iff", "", 21},
      {Kind::kPage, "p5.djvu", "", 141},   {Kind::kPage, "p6.djvu", "", 141},
      {Kind::kIncluded, "p7.iff", "", 21}, {Kind::kPage, "p7.djvu", "", 141},
  };
  // djvused lists the thumbnails' files as one line at the end; the
  // directory lists them where they lie.
  std::vector<DirectoryEntry> listed;
  std::size_t thumbnails = 0;
  for (const DirectoryEntry& entry : directory->entries) {
    if (entry.kind == Kind::kThumbnails) {
      ++thumbnails;
    } else {
      listed.push_back(entry);
    }
  }
  EXPECT_GT(thumbnails, 0U);
  ASSERT_EQ(listed.size(), expected.size());
  for (std::size_t index = 0; index < expected.size(); ++index) {
    const DirectoryEntry& entry = listed[index];
    EXPECT_EQ(entry.kind, std::get<0>(expected[index])) << index;
    EXPECT_EQ(entry.id, std::get<1>(expected[index]));
    EXPECT_EQ(entry.name, entry.id);
    EXPECT_EQ(entry.title, std::get<2>(expected[index]));
    EXPECT_EQ(entry.size, std::get<3>(expected[index]));
  }

  const std::string indirect = fixture("indirect-index.djvu");
  const std::optional<Directory> pages_beside = read_directory(indirect.substr(24), why);
  ASSERT_TRUE(pages_beside) << why;
  EXPECT_FALSE(pages_beside->bundled);
  ASSERT_EQ(pages_beside->entries.size(), 3U);
  EXPECT_EQ(pages_beside->entries[1].name, "b-2.djvu");
  // A file whose name is not its id.
  const std::string named = fixture("indirect-shared-annotations/index-naming-a-parent-folder.djvu");
  const std::optional<Directory> renamed = read_directory(named.substr(24, named.size() - 25), why);
  ASSERT_TRUE(renamed) << why;
  ASSERT_EQ(renamed->entries.size(), 1U);
  EXPECT_EQ(renamed->entries[0].id, "p1.djvu");
  EXPECT_EQ(renamed->entries[0].name, "../p1.djvu");

  // An empty directory: its BZZ part is an empty stream, as bzz -e writes it.
  const std::optional<Directory> empty = read_directory(std::string("\x81\x00\x00", 3), why);
  ASSERT_TRUE(empty) << why;
  EXPECT_TRUE(empty->entries.empty());
  EXPECT_FALSE(read_directory("", why));
  EXPECT_FALSE(read_directory(std::string("\x81\x00\x02", 3), why));  // two offsets missing
  EXPECT_FALSE(read_directory(std::string("\x82\x00\x00", 3), why));  // version 2
  EXPECT_EQ(why, "its directory is of a version the program does not know");
}

// The kind of document and the number of its files, from its first bytes
// alone, as far as they go.
TEST(DjvuHeader, TellsTheKindOfDocumentAndItsFilesFromItsFirstBytes) {
  using Kind = DjvuHeader::Kind;
  const std::string bundled = fixture("shared-annotations-titles-thumbnails.djvu");
  const std::string indirect = fixture("indirect-index.djvu");
  const std::string page = fixture("page-saved-by-djvused.djvu");
  const struct {
    const char* what;
    std::string bytes;
    Kind kind;
    std::optional<std::int32_t> files;
  } cases[] = {
      // Its twelve files that djvused's ls lists one a line, and two of thumbnails.
      {"a bundled document", bundled.substr(0, kDjvuHeaderSize), Kind::kBundled, 14},
      {"an indirect one", indirect.substr(0, kDjvuHeaderSize), Kind::kIndirect, 3},
      {"a single page", page.substr(0, kDjvuHeaderSize), Kind::kSinglePage, 1},
      {"a single page's first 16 bytes", page.substr(0, 16), Kind::kSinglePage, 1},
      {"a single page's first 15 bytes", page.substr(0, 15), Kind::kUnknown, std::nullopt},
      {"a directory's flags without its count", indirect.substr(0, 25), Kind::kIndirect, std::nullopt},
      {"a directory's flags and half its count", bundled.substr(0, 26), Kind::kBundled, std::nullopt},
      {"no directory's flags", bundled.substr(0, 24), Kind::kUnknown, std::nullopt},
      {"another chunk first", bundled.substr(0, 16) + "NAVM" + bundled.substr(20, 7), Kind::kUnknown,
       std::nullopt},
      {"another kind of FORM", "AT&TFORM" + bundled.substr(8, 4) + "DJVI" + bundled.substr(16, 11),
       Kind::kUnknown, std::nullopt},
      {"no AT&T", "AT&XFORM" + bundled.substr(8, 19), Kind::kUnknown, std::nullopt},
      {"nothing", "", Kind::kUnknown, std::nullopt},
      {"65535 files", bundled.substr(0, 25) + "\xff\xff", Kind::kBundled, 65535},
  };
  for (const auto& c : cases) {
    const DjvuHeader header = look_at_djvu_header(c.bytes);
    EXPECT_EQ(header.kind, c.kind) << c.what;
    EXPECT_EQ(header.files, c.files) << c.what;
  }
}

// A DjVu document begins with "AT&T" (or without, as djvused opens it
// too), then a FORM of a page or of several; djvused saves a FORM of any
// other kind as it is, which is no page, and opens nothing else.
TEST(DjvuHeader, TellsADjvuDocumentFromAnyOtherFile) {
  const std::string bundled = fixture("three-minimal-pages.djvu");
  const std::string page = fixture("page-saved-by-djvused.djvu");
  const auto of_kind = [&bundled](const char* kind) {
    return bundled.substr(0, 12) + kind + bundled.substr(16);
  };
  const struct {
    const char* what;
    std::string bytes;
    bool document;
  } cases[] = {
      {"a bundled document", bundled.substr(0, kDjvuHeaderSize), true},
      {"an indirect one", fixture("indirect-index.djvu").substr(0, kDjvuHeaderSize), true},
      {"a single page", page.substr(0, kDjvuHeaderSize), true},
      {"a single page's first 16 bytes", page.substr(0, 16), true},
      {"a bundled document without \"AT&T\"", bundled.substr(4, kDjvuHeaderSize), true},
      {"a single page without \"AT&T\"", page.substr(4, 12), true},
      {"a FORM:DJVU damaged past its kind", page.substr(0, 16) + std::string(11, '\xff'), true},
      {"a single page's first 15 bytes", page.substr(0, 15), false},
      {"a shared file, FORM:DJVI", of_kind("DJVI"), false},
      {"thumbnails, FORM:THUM", of_kind("THUM"), false},
      {"an IW44 image of DjVu 2, FORM:PM44", of_kind("PM44"), false},
      {"another IFF file, FORM:AIFF", of_kind("AIFF").substr(4), false},
      {"a list of chunks", "AT&TLIST" + bundled.substr(8, 19), false},
      {"\"AT&T\" twice", "AT&T" + bundled.substr(0, 23), false},
      {"a PDF", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj", false},
      {"a text", "DJVM DJVU FORM AT&T, the words alone", false},
      {"nothing", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(begins_as_djvu_document(c.bytes), c.document) << c.what;
}

// The pages a multi-page document's directory lists are the pages djvused
// counts, and they can be read where the rest of the document is damaged;
// where the directory cannot be read, or there is none, nothing.
TEST(DjvuDocument, CountsThePagesItsDirectoryListsWhereItReadsTheDirectory) {
  const std::string three = fixture("three-minimal-pages.djvu");
  const auto changed = [](std::string bytes, std::size_t at, const std::string& with) {
    return bytes.replace(at, with.size(), with);
  };
  const struct {
    const char* what;
    std::string document;
    std::optional<std::int32_t> pages;
  } cases[] = {
      {"bundled", three, 3},
      {"with shared dictionaries: 11 files", fixture("seven-pages-four-shared-dictionaries.djvu"), 7},
      {"with shared annotations and thumbnails: 14 files",
       fixture("shared-annotations-titles-thumbnails.djvu"), 7},
      {"an indirect one, its files not beside it", fixture("indirect-index.djvu"), 3},
      {"cut short past its directory", three.substr(0, 0x50), 3},
      {"a page that is no FORM:DJVU", changed(three, 0x42 + 8, "DJVI"), 3},
      {"a single page, which has no directory", fixture("page-saved-by-djvused.djvu"), std::nullopt},
      {"a directory past the document", changed(three, 20, big_endian_bytes(0x7FFFFFF0, 4)), std::nullopt},
      {"a directory of another version", changed(three, 24, "\x82"), std::nullopt},
      {"a directory that is no BZZ", changed(three, 24 + 3 + 12, std::string(8, '\x00')), std::nullopt},
      {"cut short in its directory", three.substr(0, 40), std::nullopt},
      {"the directory bomb", fixture("hostile/directory-bomb.djvu"), std::nullopt},
      {"without \"AT&T\"", three.substr(4), std::nullopt},
      {"not DjVu", "%PDF-1.4 and more bytes", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DjvuDocument::listed_pages(reader_of(c.document)), c.pages) << c.what;
}

// Every page of these documents is what djvused's save-page-with writes:
// shared dictionaries and annotations included in place.
TEST(DjvuDocument, WritesEachPageAsDjvusedSavesIt) {
  const struct {
    const char* document;
    std::int32_t pages;
    std::int32_t page;
    std::string saved;
  } cases[] = {
      {"three-minimal-pages.djvu", 3, 2,
       std::string("AT&TFORM\0\0\0\x12"
                   "DJVUINFO\0\0\0\x06"
                   "abcdef",
                   30)},
      {"seven-pages-four-shared-dictionaries.djvu", 7, 1,
       fixture("seven-pages-page-1-saved-by-djvused.djvu")},
      {"seven-pages-four-shared-dictionaries.djvu", 7, 7,
       fixture("seven-pages-page-7-saved-by-djvused.djvu")},
      {"shared-annotations-titles-thumbnails.djvu", 7, 2,
       fixture("shared-annotations-page-2-saved-by-djvused.djvu")},
      {"page-saved-by-djvused.djvu", 1, 1, fixture("page-saved-by-djvused.djvu")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    const DjvuDocument::ReadAt read_at = reader_of(fixture(c.document));
    std::string why;
    const std::optional<DjvuDocument> document = DjvuDocument::read(read_at, why);
    ASSERT_TRUE(document) << why;
    EXPECT_EQ(document->page_count(), c.pages);
    EXPECT_EQ(document->page(read_at, c.page), c.saved);
    EXPECT_FALSE(document->page(read_at, 0));
    EXPECT_FALSE(document->page(read_at, c.pages + 1));
  }
  const DjvuDocument::ReadAt read_at = reader_of(fixture("shared-annotations-titles-thumbnails.djvu"));
  std::string why;
  EXPECT_EQ(DjvuDocument::read(read_at, why)->titles(),
            (std::vector<std::string>{"", "x", "", "", "", "", ""}));
}

// What the program leaves to djvused, and why, for every way a document
// can be beyond its reading or not add up: every size, offset, count and
// name is checked against the bytes there.
TEST(DjvuDocument, LeavesToDjvusedWhatItDoesNotReadOrWhatDoesNotAddUp) {
  const std::string three = fixture("three-minimal-pages.djvu");  // DIRM at 16, offsets from 27
  const std::string seven = fixture("seven-pages-four-shared-dictionaries.djvu");
  const auto changed = [](std::string bytes, std::size_t at, const std::string& with) {
    return bytes.replace(at, with.size(), with);
  };
  const std::size_t incl = seven.find("INCL");
  const struct {
    const char* what;
    std::string document;
    std::string why;
  } cases[] = {
      {"not DjVu", "%PDF-1.4 and more bytes", "it is not a DjVu document of a kind the program reads"},
      {"empty", "", "it is not a DjVu document of a kind the program reads"},
      {"another FORM", changed(three, 12, "DJVI"), "it is not a DjVu document of a kind the program reads"},
      {"an indirect document alone", fixture("indirect-index.djvu"), "its file b-1.djvu cannot be read"},
      {"a directory of another version", changed(three, 24, "\x82"),
       "its directory is of a version the program does not know"},
      {"a directory that is no BZZ", changed(three, 24 + 3 + 12, std::string(8, '\x00')),
       "its directory does not add up"},
      {"a directory past the document", changed(three, 20, big_endian_bytes(0x7FFFFFF0, 4)),
       "its directory is not where it should be"},
      {"an offset past the end", changed(three, 27 + 4, big_endian_bytes(0x10000, 4)),
       "its directory does not add up with its components"},
      {"an odd offset", changed(three, 27 + 4, big_endian_bytes(0x5D, 4)),
       "its directory does not add up with its components"},
      {"offsets out of order",
       changed(changed(three, 27, big_endian_bytes(0x5C, 4)), 27 + 4, big_endian_bytes(0x42, 4)),
       "its directory does not add up with its components"},
      {"a page that is no FORM:DJVU", changed(three, 0x42 + 8, "DJVI"),
       "its directory does not add up with its components"},
      {"a page whose size is not the directory's", changed(three, 0x42 + 4, big_endian_bytes(0x10, 4)),
       "its directory does not add up with its components"},
      {"a document whose size runs past the file", changed(three, 8, big_endian_bytes(0x84 + 2, 4)),
       "the document is cut short"},
      {"a chunk larger than its page", changed(three, 0x42 + 16, big_endian_bytes(0x7FFF, 4)),
       "a chunk of a page is larger than the page"},
      {"a chunk named with a control", changed(three, 0x42 + 13, "\x1f"),
       "a chunk of a page has no chunk's name"},
      {"a chunk named with a byte past ASCII", changed(three, 0x42 + 14, "\x80"),
       "a chunk of a page has no chunk's name"},
      {"an included name the directory does not list", changed(seven, incl + 8, "q"),
       "a page includes a file that its directory does not list"},
      {"cut short", three.substr(0, three.size() - 3), "the document is cut short"},
      {"a single page of size 0", std::string("AT&TFORM\0\0\0\0DJVUINFO", 20),
       "the page's size does not add up"},
      // djvused counts no page in either.
      {"a single page of no chunk", std::string("AT&TFORM\0\0\0\4DJVU", 16),
       "its page holds no chunk that djvused reads"},
      {"a single page whose first chunk is of size 0",
       std::string("AT&TFORM\0\0\0\x0e"
                   "DJVUINFO\0\0\0\0TX",
                   26),
       "its page holds no chunk that djvused reads"},
      {"a page of 27 bytes that claims 4 GiB, and an id of nearly as much",
       std::string("AT&TFORM\xff\xff\xff\xf0"
                   "DJVUINCL\xf0\0\0\0abc",
                   27),
       "the document is cut short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    Asked asked;
    EXPECT_FALSE(DjvuDocument::read(reader_of(Files{{"", c.document}}, &asked), why));
    EXPECT_EQ(why, c.why);
    // Nothing past what the file holds is asked for, whatever it claims.
    EXPECT_LE(asked.largest, std::max<std::size_t>(c.document.size(), 16));
  }
}

// Documents made by hand to test the reader's limits
// (make-hostile-documents.py): each page the program writes is the one
// djvused's save-page-with saves (fixtures/hostile/NAME.pN.djvu), but where
// djvused drops a dictionary named in Latin-1; what djvused reads otherwise
// than the program would, it leaves to djvused; what neither can split, it
// refuses. Each is read at once, however deep its includes go or however
// much its directory claims.
TEST(DjvuDocument, ReadsHandMadeDocumentsAsDjvusedDoesOrSaysWhyNot) {
  using NotRead = DjvuDocument::NotRead;
  const struct {
    const char* document;
    std::optional<NotRead> not_read;  // nothing where the program reads it
    std::string why;
    std::vector<std::string> pages;  // as the program writes them
  } cases[] = {
      {"repeated-include", {}, "", {"repeated-include.p1", "repeated-include.p2"}},
      {"nested-repeated-include", {}, "", {"nested-repeated-include.p1", "nested-repeated-include.p2"}},
      {"include-bomb", {}, "", {"include-bomb.p1"}},
      {"zero-length-chunk", {}, "", {"zero-length-chunk.p1", "zero-length-chunk.p2"}},
      {"zero-length-chunk-in-shared",
       {},
       "",
       {"zero-length-chunk-in-shared.p1", "zero-length-chunk-in-shared.p2"}},
      {"include-chain-10", {}, "", {"include-chain-10.p1"}},
      {"self-include", {}, "", {"self-include.p1"}},
      // djvused drops the include and saves the page without its dictionary.
      {"latin1-id-shared", {}, "", {"ascii-id-shared.p1"}},
      {"directory-bomb", NotRead::kRefused, "its directory decodes to far more than its bytes can hold", {}},
      {"duplicate-id", NotRead::kLeftToDjvused, "its directory gives two files the id \"s\"", {}},
      {"empty-id-page",
       NotRead::kLeftToDjvused,
       "its directory gives a file the id \"\", which djvused reads as a path",
       {}},
      {"empty-id-shared",
       NotRead::kLeftToDjvused,
       "its directory gives a file the id \"\", which djvused reads as a path",
       {}},
      {"dot-id-page",
       NotRead::kLeftToDjvused,
       "its directory gives a file the id \".\", which djvused reads as a path",
       {}},
      {"dot-id-shared",
       NotRead::kLeftToDjvused,
       "its directory gives a file the id \".\", which djvused reads as a path",
       {}},
      {"dot-dot-id-page",
       NotRead::kLeftToDjvused,
       "its directory gives a file the id \"..\", which djvused reads as a path",
       {}},
      {"dot-slash-id-page",
       NotRead::kLeftToDjvused,
       "its directory gives a file the id \"./p1.djvu\", which djvused reads as a path",
       {}},
      {"dot-dot-id-page-after-shared",
       NotRead::kLeftToDjvused,
       "its directory gives a file the id \"..\", which djvused reads as a path",
       {}},
      {"dot-dot-id-shared",
       NotRead::kLeftToDjvused,
       "its directory gives a file the id \"..\", which djvused reads as a path",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    const DjvuDocument::ReadAt read_at = reader_of(fixture(std::string("hostile/") + c.document + ".djvu"));
    std::string why;
    NotRead not_read = NotRead::kLeftToDjvused;
    const std::optional<DjvuDocument> document = DjvuDocument::read(read_at, why, &not_read);
    if (c.not_read) {
      EXPECT_FALSE(document);
      EXPECT_EQ(not_read, *c.not_read);
      EXPECT_EQ(why, c.why);
      continue;
    }
    ASSERT_TRUE(document) << why;
    ASSERT_EQ(document->page_count(), static_cast<std::int32_t>(c.pages.size()));
    // One set of buffers for every page, as a writer keeps it.
    std::string page;
    DjvuDocument::Buffers buffers;
    for (std::int32_t number = 1; number <= document->page_count(); ++number) {
      ASSERT_TRUE(document->page(read_at, number, page, buffers)) << number;
      EXPECT_EQ(page, fixture("hostile/" + c.pages[static_cast<std::size_t>(number) - 1] + ".djvu"))
          << number;
    }
  }
}

// Shared files that include each other in a circle, on which djvused
// crashes: the pages that lead to them are told, and the others are written
// as djvused saves them.
TEST(DjvuDocument, TellsThePagesThatIncludeSharedFilesInACircle) {
  const DjvuDocument::ReadAt read_at = reader_of(fixture("hostile/circle-after-a-page.djvu"));
  std::string why;
  const std::optional<DjvuDocument> document = DjvuDocument::read(read_at, why);
  ASSERT_TRUE(document) << why;
  EXPECT_FALSE(document->includes_a_circle(1));
  EXPECT_TRUE(document->includes_a_circle(2));
  EXPECT_EQ(document->page(read_at, 1), fixture("hostile/circle-after-a-page.p1.djvu"));
  const std::optional<DjvuDocument> circle =
      DjvuDocument::read(reader_of(fixture("hostile/include-circle.djvu")), why);
  ASSERT_TRUE(circle) << why;
  EXPECT_TRUE(circle->includes_a_circle(1));
}

// A page of nearly 4 GiB: its size is reckoned in 64 bits, so that on a
// 32-bit system it does not wrap to a few bytes. It cannot be held in
// memory here, and the page is not written, with no crash.
TEST(DjvuDocument, ReckonsAPageOfFourGibibytesInSixtyFourBits) {
  const std::uint32_t form_size = 0xFFFFFFFA;  // 8 more wraps a 32-bit size_t
  std::string head = "AT&TFORM" + big_endian_bytes(form_size) + "DJVU";
  head += std::string("INFO\0\0\0\x0a", 8) + std::string(10, '\x01');
  head += "BG44" + big_endian_bytes(form_size - 4 - 18 - 8);
  const std::uint64_t file_size = 12 + std::uint64_t{form_size};
  // A file of that size, all zeros past its head, of which reads larger
  // than any real page fail.
  const DjvuDocument::ReadAt read_at = [&head, file_size](const std::string& name, std::uint64_t offset,
                                                          std::size_t size, std::string& into) {
    if (!name.empty() || size > (std::size_t{64} << 20)) return false;
    const std::uint64_t end = std::min(file_size, offset + size);
    for (std::uint64_t at = offset; at < end; ++at)
      into += at < head.size() ? head[static_cast<std::size_t>(at)] : '\0';
    return true;
  };
  std::string why;
  const std::optional<DjvuDocument> document = DjvuDocument::read(read_at, why);
  ASSERT_TRUE(document) << why;
  EXPECT_EQ(document->page_count(), 1);
  EXPECT_FALSE(document->page(read_at, 1));
}

// An indirect document's pages come out as the bundled document's do, read
// only from files in the document's folder, whole and as its directory
// lists them.
TEST(DjvuDocument, ReadsAnIndirectDocumentFromWholeFilesInItsFolderAlone) {
  const Files files = indirect_shared_annotations();
  Asked asked;
  std::string why;
  // As djvmcvt -i writes the index, and with every size left 0, as pdf2djvu
  // writes it: djvused goes by each file's own size.
  for (const char* index : {"index.djvu", "index-with-sizes-of-0.djvu"}) {
    SCOPED_TRACE(index);
    Files document = files;
    document[""] = fixture(std::string("indirect-shared-annotations/") + index);
    const DjvuDocument::ReadAt read_at = reader_of(document, &asked);
    asked = {};
    const std::optional<DjvuDocument> read = DjvuDocument::read(read_at, why);
    ASSERT_TRUE(read) << why;
    // A shared file is checked once, whichever pages include it: the
    // shared annotations, which all seven pages include, as often as a
    // dictionary that two pages include.
    EXPECT_EQ(asked.reads["shared_anno.iff"], asked.reads["p1.iff"]);
    EXPECT_EQ(read->page_count(), 7);
    EXPECT_EQ(read->page(read_at, 2), fixture("shared-annotations-page-2-saved-by-djvused.djvu"));
    EXPECT_EQ(read->titles(), (std::vector<std::string>{"", "x", "", "", "", "", ""}));
    // Thumbnails are no page's.
    EXPECT_EQ(asked.count("p1.thumb") + asked.count("p7.thumb"), 0U);
  }

  // minidjvu writes the files without "AT&T" before their FORM: djvused
  // saves each page of them as of those with it, and so does the program,
  // whether all the files lack it or the shared ones alone.
  const auto without_magic = [&files](const std::string& suffix) {
    Files stripped = files;
    for (auto& [name, bytes] : stripped) {
      if (!name.empty() && name.ends_with(suffix)) bytes.erase(0, 4);
    }
    return stripped;
  };
  const DjvuDocument::ReadAt with_magic = reader_of(files);
  const std::optional<DjvuDocument> read_with_magic = DjvuDocument::read(with_magic, why);
  ASSERT_TRUE(read_with_magic) << why;
  for (const char* stripped : {"", ".iff"}) {
    SCOPED_TRACE(std::string("without AT&T: ") + (*stripped ? stripped : "every file"));
    const Files stripped_files = without_magic(stripped);
    ASSERT_EQ(stripped_files.at("p2.djvu").substr(0, 4), *stripped ? "AT&T" : "FORM");
    ASSERT_EQ(stripped_files.at("shared_anno.iff").substr(0, 4), "FORM");
    const DjvuDocument::ReadAt read_at = reader_of(stripped_files);
    const std::optional<DjvuDocument> read = DjvuDocument::read(read_at, why);
    ASSERT_TRUE(read) << why;
    ASSERT_EQ(read->page_count(), 7);
    EXPECT_EQ(read->page(read_at, 2), fixture("shared-annotations-page-2-saved-by-djvused.djvu"));
    for (std::int32_t page = 1; page <= 7; ++page) {
      const std::optional<std::string> saved = read->page(read_at, page);
      ASSERT_TRUE(saved) << page;
      EXPECT_EQ(saved->substr(0, 8), "AT&TFORM") << page;
      EXPECT_EQ(saved, read_with_magic->page(with_magic, page)) << page;
    }
  }

  const auto without = [&files](const std::string& name) {
    Files fewer = files;
    fewer.erase(name);
    return fewer;
  };
  const auto with = [&files](const std::string& name, const std::string& bytes) {
    Files changed = files;
    changed[name] = bytes;
    return changed;
  };
  const std::string page_3 = files.at("p3.djvu");
  const struct {
    const char* what;
    Files files;
    std::string why;
  } cases[] = {
      {"a page's file missing", without("p3.djvu"), "its file p3.djvu cannot be read"},
      {"a shared file missing", without("shared_anno.iff"), "its file shared_anno.iff cannot be read"},
      {"a file cut short", with("p3.iff", files.at("p3.iff").substr(0, 20)), "its file p3.iff is cut short"},
      {"an empty file", with("shared_anno.iff", ""), "its file shared_anno.iff is cut short"},
      {"a page's file of another size", with("p3.djvu", page_3.substr(0, 11) + "\x95" + page_3.substr(12)),
       "its directory does not add up with its file p3.djvu"},
      {"a page's file that is shared data",
       with("p3.djvu", page_3.substr(0, 12) + "DJVI" + page_3.substr(16)),
       "its directory does not add up with its file p3.djvu"},
      {"a file that is no DjVu", with("p3.djvu", std::string(page_3.size(), 'x')),
       "its directory does not add up with its file p3.djvu"},
      // Without "AT&T", as much as with it.
      {"a file without AT&T cut short", with("p3.djvu", page_3.substr(4, page_3.size() - 5)),
       "its file p3.djvu is cut short"},
      {"a file without AT&T shorter than a FORM's header", with("p3.djvu", page_3.substr(4, 11)),
       "its file p3.djvu is cut short"},
      {"a file without AT&T of another size",
       with("p3.djvu", page_3.substr(4, 7) + "\x95" + page_3.substr(12)),
       "its directory does not add up with its file p3.djvu"},
      {"a file without AT&T that is shared data",
       with("p3.djvu", page_3.substr(4, 8) + "DJVI" + page_3.substr(16)),
       "its directory does not add up with its file p3.djvu"},
      {"a file that is no IFF, of four bytes before a FORM", with("p3.djvu", "ABCD" + page_3.substr(4)),
       "its directory does not add up with its file p3.djvu"},
      {"a page that includes what is no file of the document",
       with("p3.djvu",
            [&page_3] {
              std::string changed = page_3;
              changed[changed.find("INCL") + 8] = 'q';
              return changed;
            }()),
       "a page includes a file that its directory does not list"},
      {"a file named other than by its id, by which djvused opens it",
       {{"", fixture("hostile/indirect-named-otherwise.djvu")}, {"q1.djvu", page_3}, {"p1.djvu", page_3}},
       "its directory names its file q1.djvu, which djvused opens by another name"},
      {"a file named in a parent folder",
       {{"", fixture("indirect-shared-annotations/index-naming-a-parent-folder.djvu")},
        {"../p1.djvu", files.at("p1.djvu")}},
       "its directory names a file outside the document's folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    asked = {};
    EXPECT_FALSE(DjvuDocument::read(reader_of(c.files, &asked), why));
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(asked.count("../p1.djvu"), 0U);
  }
}

}  // namespace
