/*
 * Checks how script images are loaded, indexed, shared and refused. The SptResourceInf tests hand
 * Load a freshly built byte image, while most EclResourceInf tests go through LoadFile, which
 * reads from an archive, follows includes and fills an animation table. The archive manager, the
 * image cache and the log are global, so a test must leave no open archive or live resource behind
 * for the next one. Tests that use an archive add their files first and load afterwards.
 */
#include "script/eclres.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "pack/arc_mngr.h"
#include "support/archive_builder.h"
#include "support/null_platform_test.h"
#include "support/sprite_fixture.h"
#include "tools/format/ecl_builder.h"
#include "tools/format/le_bytes.h"

namespace {

// A file of functions that each only return.
std::vector<uint8_t> FileOf(const std::vector<std::string>& names) {
    EclFile file;
    for (const std::string& name : names) file.Add(name).Frame(0).Return();
    return file.Build();
}

// Lists the names in table order, which is sorted and not load order, so a test can compare the
// whole table with a literal.
std::vector<std::string> TableNames(const SptResourceInf& res) {
    std::vector<std::string> names;
    for (int i = 0; i < res.functionCount; ++i) names.emplace_back(res.Function(i)->name);
    return names;
}

}  // namespace

// The table's entries point into the caller's bytes instead of a copy, so both images are declared
// before the resource and outlive it.
TEST(SptResource, SortsEveryFilesFunctionsByNameAndFindsThem) {
    const std::vector<uint8_t> a = FileOf({"main", "Boss", "wave"});
    const std::vector<uint8_t> b = FileOf({"alpha", "main"});
    SptResourceInf res;
    EXPECT_EQ(res.Load(a.data(), a.size()), 0);
    // Load answers with the index of the new file, so the second one gets 1.
    EXPECT_EQ(res.Load(b.data(), b.size()), 1);
    EXPECT_EQ(res.fileCount, 2);
    // The sort goes by character code: 'B' is 0x42 and 'a' is 0x61, so "Boss" comes before
    // "alpha".
    EXPECT_EQ(TableNames(res), (std::vector<std::string>{"Boss", "alpha", "main", "main", "wave"}));
    // Equal names keep their load order: the first "main" is file a's.
    EXPECT_GE(res.Function(2)->entry, a.data());
    EXPECT_LT(res.Function(2)->entry, a.data() + a.size());
    EXPECT_EQ(std::string(res.Function(res.FindFunction("wave"))->name), "wave");
    EXPECT_EQ(res.FindFunction("Boss"), 0);
    EXPECT_EQ(res.FindFunction("missing"), -1);
    // Five functions take indices 0 to 4, so 5 is the first past the end. Function also gives null
    // for -1, so the result of a failed FindFunction can be passed straight to it.
    EXPECT_EQ(res.Function(5), nullptr);
    EXPECT_EQ(res.Function(-1), nullptr);
}

TEST(SptResource, AFunctionsBytesEndAtTheNextFunction) {
    EclFile file;
    file.Add("first").Frame(0).Nop().Return();
    file.Add("second").Frame(0).Return();
    const std::vector<uint8_t> image = file.Build();
    SptResourceInf res;
    ASSERT_EQ(res.Load(image.data(), image.size()), 0);
    const SptFuncEntry* first = res.Function(res.FindFunction("first"));
    const SptFuncEntry* second = res.Function(res.FindFunction("second"));
    EXPECT_EQ(first->entry, image.data() + file.FunctionOffset(0));
    // The frame instruction takes 20 bytes, a 16-byte head and one 4-byte argument, and the other
    // two take 16 each, which makes 52. The function's own 16-byte head lies between entry and end
    // but is not counted.
    EXPECT_EQ(first->CodeSize(), 3 * 16 + 4);
    EXPECT_EQ(first->end, second->entry);
    // The last function has no follower, so the end of the image closes it.
    EXPECT_EQ(second->end, image.data() + image.size());
}

// Each damage to a good file makes the loader refuse it whole.
TEST(SptResource, RefusesEveryDamagedLayout) {
    EclFile file;
    EclFunction& f = file.Add("main");
    f.Frame(0).Label("top").Wait(0, 1).Jump(1, "top", 0).Return();
    const std::vector<uint8_t> good = file.Build();
    // A function opens with a 16-byte head, so this is its first instruction, the frame.
    const size_t code = file.FunctionOffset(0) + 16;
    // The offset table follows the 36-byte file header. With a single function it is one 4-byte
    // entry, and the name comes right behind it.
    const size_t offsets = 36;
    const size_t names = offsets + 4;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // The two jump cases skip the 20-byte frame, the 20-byte wait and the jump's own 16-byte head
    // to reach the jump distance. The wait is 20 bytes long, so a distance of -16 misses the start
    // of an instruction, while -400 leaves the function altogether. For the cut head, an offset 8
    // bytes before the end leaves too little room for a function's 16.
    const Case cases[] = {
        {"magic", [](auto& b) { b[0] = 'X'; }},
        {"version 2", [](auto& b) { b[4] = 2; }},
        {"cut inside the header", [](auto& b) { b.resize(30); }},
        {"count beyond the file",
         [](auto& b) {
             b[16] = 0xFF;
             b[17] = 0xFF;
         }},
        {"extra header beyond the file",
         [](auto& b) {
             b[6] = 0xFF;
             b[7] = 0xFF;
         }},
        {"offset beyond the file", [&](auto& b) { PutU32(b, offsets, 0x7FFFFFF0u); }},
        {"head cut off", [&](auto& b) { PutU32(b, offsets, static_cast<uint32_t>(b.size() - 8)); }},
        {"name without its NUL",
         [&](auto& b) {
             // The file now ends right after the fourth letter, so a search for the terminator has
             // to stop at the file size.
             b.resize(names + 4);
             std::memcpy(b.data() + names, "main", 4);
         }},
        {"instruction size 0",
         [&](auto& b) {
             // With a size of 0, a walk from instruction to instruction would never move on.
             b[code + 6] = 0;
             b[code + 7] = 0;
         }},
        {"instruction past the function",
         [&](auto& b) {
             // The size is little-endian, so these two bytes make 0x7FF0, or 32752, far more than
             // the function holds.
             b[code + 6] = 0xF0;
             b[code + 7] = 0x7F;
         }},
        {"arguments beyond the size", [&](auto& b) { b[code + 11] = 9; }},
        {"jump into an instruction",
         [&](auto& b) { PutU32(b, code + 20 + 20 + 16, static_cast<uint32_t>(-16)); }},
        {"jump out of the function",
         [&](auto& b) { PutU32(b, code + 20 + 20 + 16, static_cast<uint32_t>(-400)); }},
    };
    {
        // The undamaged image must load first; otherwise the refusals below would prove nothing
        // about the damage.
        SptResourceInf res;
        ASSERT_EQ(res.Load(good.data(), good.size()), 0);
    }
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        SptResourceInf res;
        EXPECT_EQ(res.Load(bad.data(), bad.size()), -1) << c.what;
        // A refused file leaves the resource as it was, with nothing half entered in the table.
        EXPECT_EQ(res.fileCount, 0) << c.what;
        EXPECT_EQ(res.functionCount, 0) << c.what;
        EXPECT_FALSE(sptCheckImage(bad.data(), bad.size())) << c.what;
    }
}

// A file cut short anywhere is refused whole: a function's instructions fill
// its bytes exactly, and its last one is an end, a return or a jump, which
// the function cannot run past.
TEST(SptResource, RefusesTheFileCutAtAnyByte) {
    // The three functions close with a return, an end and a jump, one for each kind of last
    // instruction that is allowed.
    EclFile file;
    file.Add("first").Frame(4).PushInt(0, 1).PopInt(0, EclOperand::Local(0)).Wait(0, 1).Return();
    file.Add("second").Frame(0).Nop().Wait(0, 2.5f).End();
    file.Add("third").Frame(0).Label("top").Wait(0, 1).Jump(1, "top", 0);
    const std::vector<uint8_t> good = file.Build();
    {
        SptResourceInf res;
        ASSERT_EQ(res.Load(good.data(), good.size()), 0);
    }
    for (size_t size = 0; size < good.size(); ++size) {
        SptResourceInf res;
        EXPECT_EQ(res.Load(good.data(), size), -1) << "cut to " << size;
        EXPECT_EQ(res.functionCount, 0) << "cut to " << size;
        EXPECT_FALSE(sptCheckImage(good.data(), size)) << "cut to " << size;
    }
    // Bytes after the last instruction are refused too.
    for (size_t extra : {1u, 8u, 15u}) {
        // All three lengths are shorter than a 16-byte instruction head, so the added zero bytes
        // cannot pass for one more instruction.
        std::vector<uint8_t> longer = good;
        longer.resize(good.size() + extra);
        SptResourceInf res;
        EXPECT_EQ(res.Load(longer.data(), longer.size()), -1) << extra << " bytes more";
    }
}

TEST(SptResource, RefusesASixtyFifthFile) {
    const std::vector<uint8_t> image = FileOf({"f"});
    SptResourceInf res;
    // Load does not look for duplicates: the same image is accepted again and again, each time
    // under the next index.
    for (int i = 0; i < SptResourceInf::kMaxFiles; ++i) {
        ASSERT_EQ(res.Load(image.data(), image.size()), i);
    }
    EXPECT_EQ(res.Load(image.data(), image.size()), -1);
    EXPECT_EQ(res.fileCount, SptResourceInf::kMaxFiles);
}

// Base for tests that load through an archive. Files collect in the archive member until Open
// writes it out, so Add calls have to come before Open.
class EclResourceTest : public NullPlatformTest {
  protected:
    // Close also runs after tests that closed the archive themselves or never opened it, so it has
    // to tolerate both.
    void TearDown() override {
        g_arcMngr.Close();
        NullPlatformTest::TearDown();
    }
    void Add(const std::string& name, const EclFile& file) { archive.Add(name, file.Build()); }
    void Open() { ASSERT_TRUE(g_arcMngr.Open(archive.Write().c_str())); }
    static EclFile With(const std::string& function, std::vector<std::string> includes = {}) {
        EclFile file;
        file.Add(function).Frame(0).Return();
        file.includes = std::move(includes);
        return file;
    }

    TestArchive archive;
};

TEST_F(EclResourceTest, FollowsIncludesOnceEvenInACycle) {
    // The first file names both others, a.ecl leads back to it, and a.ecl and b.ecl name each
    // other. Following each name blindly would never end.
    Add("st01.ecl", With("main", {"a.ecl", "b.ecl"}));
    Add("a.ecl", With("fa", {"b.ecl", "st01.ecl"}));
    Add("b.ecl", With("fb", {"a.ecl"}));
    Open();
    EclResourceInf res(0, nullptr);
    EXPECT_EQ(res.LoadFile("st01.ecl"), 0);
    EXPECT_EQ(res.fileCount, 3);
    EXPECT_EQ(TableNames(res), (std::vector<std::string>{"fa", "fb", "main"}));
    EXPECT_EQ(res.loadedNames, (std::vector<std::string>{"st01.ecl", "a.ecl", "b.ecl"}));
    // Loaded already for this side: nothing changes.
    EXPECT_EQ(res.LoadFile("a.ecl"), 1);
    EXPECT_EQ(res.fileCount, 3);
    EXPECT_FALSE(g_log.HasError());
}

TEST_F(EclResourceTest, TheOtherSideTakesTheCachedImage) {
    Add("st01.ecl", With("main"));
    Open();
    auto first = std::make_unique<EclResourceInf>(0, nullptr);
    ASSERT_EQ(first->LoadFile("st01.ecl"), 0);
    EXPECT_EQ(eclImageCacheCount(), 1);
    // With the archive closed, the second load can only succeed from the cache, and the equal file
    // pointers below show that the image is shared.
    g_arcMngr.Close();
    EclResourceInf second(1, nullptr);
    EXPECT_EQ(second.LoadFile("st01.ecl"), 0);
    EXPECT_EQ(second.files[0], first->files[0]);
    EXPECT_EQ(eclImageCacheCount(), 1);
    // The images live as long as any resource holds the cache.
    first.reset();
    // The second resource still holds the cache, so this call must not free the image that its
    // function table points into.
    eclImageCacheFree();
    EXPECT_EQ(eclImageCacheCount(), 1);
    EXPECT_EQ(second.FindFunction("main"), 0);
}

TEST_F(EclResourceTest, TheLastResourceFreesTheImages) {
    Add("st01.ecl", With("main"));
    Open();
    {
        EclResourceInf res(0, nullptr);
        ASSERT_EQ(res.LoadFile("st01.ecl"), 0);
        EXPECT_EQ(eclImageCacheCount(), 1);
    }
    EXPECT_EQ(eclImageCacheCount(), 0);
}

// A missing or corrupt file anywhere in the include tree fails the load with
// one line on the run log.
TEST_F(EclResourceTest, AMissingOrCorruptFileFailsTheWholeLoad) {
    EclFile corrupt = With("c");
    corrupt.version = 2;
    Add("st01.ecl", With("main", {"gone.ecl"}));
    Add("st02.ecl", With("main", {"bad.ecl"}));
    Add("bad.ecl", corrupt);
    Open();
    for (const char* name : {"missing.ecl", "st01.ecl", "st02.ecl", "bad.ecl"}) {
        // A fresh log for each name lets the text be compared with exactly one line.
        g_log = LogInf();
        EclResourceInf res(0, nullptr);
        EXPECT_EQ(res.LoadFile(name), -1) << name;
        EXPECT_TRUE(g_log.HasError()) << name;
        EXPECT_EQ(g_log.Text(), "データが壊れています\r\n") << name;
    }
    EclResourceInf res(0, nullptr);
    EXPECT_EQ(res.LoadFile(std::string(300, 'x').c_str()), -1);
}

TEST_F(EclResourceTest, ExtraHeaderWithoutAnimIsIgnoredIncludesAndAll) {
    EclFile file = With("main");
    // An include block with a count of 1 and the name "x.ecl", padded to 8 bytes. The archive has
    // no such file, so the load would fail if the include were followed.
    std::vector<uint8_t> block = {'E', 'C', 'L', 'I', 1, 0, 0, 0, 'x', '.', 'e', 'c', 'l', 0, 0, 0};
    file.extra = block;
    Add("st01.ecl", file);
    Open();
    EclResourceInf res(0, nullptr);
    EXPECT_EQ(res.LoadFile("st01.ecl"), 0);
    EXPECT_EQ(res.fileCount, 1);
}

TEST_F(EclResourceTest, BrokenExtraHeadersAreRefused) {
    const std::vector<std::vector<uint8_t>> blocks = {
        {'A', 'N', 'I', 'M', 1, 0},                          // count cut off
        {'A', 'N', 'I', 'M', 2, 0, 0, 0, 'a', 0, 'b', 'c'},  // second name without a NUL
        {'A', 'N', 'I', 'M', 0, 0, 0, 0, 'E', 'C', 'L', 'I', 1, 0, 0, 0, 'x'},
    };
    // Load takes the image directly here, so no archive is needed. The third block has an empty
    // but complete animation list, which puts the damage in the include list behind it.
    for (size_t k = 0; k < blocks.size(); ++k) {
        EclFile file = With("main");
        file.extra = blocks[k];
        const std::vector<uint8_t> image = file.Build();
        EclResourceInf res(0, nullptr);
        EXPECT_EQ(res.Load(image.data(), image.size()), -1) << k;
    }
}

// Animation indices 2..6 come from the names; a sixth name would land on the
// background's index and is ignored. Groups the table holds already stay.
TEST_F(EclResourceTest, AnimationNamesBeyondTheTableAreIgnored) {
    EclFile file = With("main");
    file.anims = {"a.anm", "b.anm", "c.anm", "d.anm", "e.anm", "f.anm", "g.anm"};
    const std::vector<uint8_t> image = file.Build();
    EclAnmTable table{};
    SprtGroupInf* held[8];
    // These made-up addresses are only compared. They also mark the indices as taken, so the load
    // succeeds although none of the named files exists.
    for (int i = 2; i <= 6; ++i) table[i] = held[i] = reinterpret_cast<SprtGroupInf*>(0x1000 * i);
    EclResourceInf res(1, &table);
    EXPECT_EQ(res.Load(image.data(), image.size()), 0);
    for (int i = 2; i <= 6; ++i) EXPECT_EQ(table[i], held[i]);
    EXPECT_EQ(table[7], nullptr);
    EXPECT_EQ(table[0], nullptr);
}

namespace {

// Animation files load on a loader thread while this thread runs the loading
// ticks, as the game's set-up does.
class EclAnimTest : public SpriteTest {
  protected:
    // The result is captured by reference, so RunOnLoader must not return before the load has
    // finished.
    int LoadOnThread(EclResourceInf& res, const char* name) {
        int result = 0;
        RunOnLoader([&] { result = res.LoadFile(name); });
        return result;
    }
    void AddScript(const std::string& name, std::vector<std::string> anims) {
        EclFile file;
        file.Add("main").Frame(0).Return();
        file.anims = std::move(anims);
        AddFile(name, file.Build());
    }
};

}  // namespace

TEST_F(EclAnimTest, AnimationNamesFillTheSidesSlotsAndIndices) {
    for (const char* name : {"a.anm", "b.anm", "c.anm"}) AddAnm(name, PictureFile({ShowScript()}));
    AddScript("st.ecl", {"a.anm", "b.anm", "c.anm"});
    EclAnmTable table{};
    EclResourceInf res(1, &table);
    ASSERT_EQ(LoadOnThread(res, "st.ecl"), 0);
    // Side 1 gets every second group from 26 on, so its third name lands in group 26 + 2 * 2 = 30.
    EXPECT_EQ(table[2], manager->Group(26));
    EXPECT_EQ(table[3], manager->Group(28));
    EXPECT_EQ(table[4], manager->Group(30));
    // Without this check the comparison above would also hold if both sides were null.
    EXPECT_NE(table[4], nullptr);
    EXPECT_EQ(table[5], nullptr);
}

TEST_F(EclAnimTest, AFileLoadedElsewhereIsReused) {
    SprtGroupInf* loaded = LoadAnm(5, "a.anm", PictureFile({ShowScript()}));
    ASSERT_NE(loaded, nullptr);
    AddScript("st.ecl", {"a.anm"});
    EclAnmTable table{};
    EclResourceInf res(0, &table);
    ASSERT_EQ(LoadOnThread(res, "st.ecl"), 0);
    EXPECT_EQ(table[2], loaded);
    // An empty group 25 shows that the file was not loaded a second time; the table shares the
    // group from slot 5.
    EXPECT_EQ(manager->Group(25), nullptr);
}

TEST_F(EclAnimTest, AMissingAnimationFileFailsTheLoad) {
    AddScript("st.ecl", {"none.anm"});
    EclAnmTable table{};
    EclResourceInf res(0, &table);
    EXPECT_EQ(LoadOnThread(res, "st.ecl"), -1);
    // A missing animation file leaves the same single line on the log as a missing script.
    EXPECT_EQ(g_log.Text(), "データが壊れています\r\n");
    EXPECT_EQ(table[2], nullptr);
}
