// Packs data files into an archive the game can read, lists an archive and
// unpacks it again. Every archive it writes is read back through the game's own
// reader and compared with its sources before it replaces the old one.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pack/arc_mngr.h"
#include "pack/arc_writer.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: qelo-pack create ARCHIVE FILE...\n"
    "       qelo-pack list ARCHIVE\n"
    "       qelo-pack extract ARCHIVE DIR [NAME...]\n"
    "A FILE that is a folder adds every regular file in it (not its subfolders).\n";

// Returns the exit status 1, so a command can report and leave with one return statement.
int Error(const std::string& message) {
    std::fprintf(stderr, "qelo-pack: %s\n", message.c_str());
    return 1;
}

// Replaces what bytes held. An empty file succeeds with an empty vector; false means the file
// could not be opened or a read broke off.
bool ReadFile(const fs::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// Replaces an existing file's contents. A failure can leave a partial file behind, which Create
// removes for its temporary.
bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may reach the disk only at close, so the result is tested after it; a full
    // disk could otherwise pass as success.
    out.close();
    return !out.fail();
}

// The entry's bytes through the reader; false when it cannot be read.
bool ReadEntry(ArcMngr& arc, const ARCFILE_INFO& e, std::vector<uint8_t>& bytes) {
    // One spare byte so that an empty entry still has a destination.
    bytes.assign(e.size + 1, 0);
    if (!arc.Read(e.name, bytes.data())) return false;
    // Drops the spare byte, so that Verify can compare whole vectors and Extract writes exactly
    // e.size bytes.
    bytes.resize(e.size);
    return true;
}

bool OpenArchive(ArcMngr& arc, const std::string& archive) {
    std::error_code ec;
    const fs::path path = fs::absolute(archive, ec);
    return !ec && arc.Open(path.c_str());
}

// Each FILE's base name becomes the entry name; a folder adds its regular files, sorted.
bool CollectSources(const std::vector<std::string>& args, std::vector<ArcSource>& sources,
                    std::string& error) {
    // Arguments keep their command line order in the archive; sorting applies within one folder.
    for (const std::string& arg : args) {
        std::error_code ec;
        std::vector<fs::path> files;
        if (fs::is_directory(arg, ec)) {
            for (const fs::directory_entry& entry : fs::directory_iterator(arg, ec)) {
                if (entry.is_regular_file(ec)) files.push_back(entry.path());
            }
            if (ec) {
                error = "cannot read folder " + arg + ": " + ec.message();
                return false;
            }
            // Directory iteration has no defined order. Sorting by name makes the entry order
            // depend on the folder's contents alone.
            std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
                return a.filename() < b.filename();
            });
        } else if (fs::is_regular_file(arg, ec)) {
            files.push_back(arg);
        } else {
            error = "no such file: " + arg;
            return false;
        }
        for (const fs::path& file : files) {
            ArcSource source;
            // data/a.bin is stored as a.bin. Files from different folders can therefore end up
            // with equal names; they are not filtered here but passed on to ArcBuild.
            source.name = file.filename().string();
            if (!ReadFile(file, source.data)) {
                error = "cannot read " + file.string();
                return false;
            }
            sources.push_back(std::move(source));
        }
    }
    return true;
}

// Reads every entry back through the reader and compares it with its source.
bool Verify(const fs::path& archive, const std::vector<ArcSource>& sources, std::string& error) {
    ArcMngr arc;
    if (!arc.Open(archive.c_str())) {
        error = "the written archive cannot be opened again";
        return false;
    }
    // The loop below indexes sources by entry number, so the counts must agree first.
    if (arc.Count() != static_cast<int>(sources.size())) {
        error = "the written archive has the wrong number of entries";
        return false;
    }
    std::vector<uint8_t> bytes;
    for (int i = 0; i < arc.Count(); ++i) {
        const ARCFILE_INFO& e = arc.Entry(i);
        // Entries are matched by position, so the archive must keep the order of the sources. The
        // data is compared only after a successful read has filled bytes.
        if (sources[i].name != e.name || !ReadEntry(arc, e, bytes) || bytes != sources[i].data) {
            error = "entry \"" + sources[i].name + "\" does not read back as written";
            return false;
        }
    }
    return true;
}

// Builds the archive in memory, writes it to a temporary file, verifies that file and then renames
// it over the target. Until the rename an existing archive stays as it was, whichever step fails.
int Create(const std::string& archive, const std::vector<std::string>& files) {
    std::vector<ArcSource> sources;
    std::string error;
    if (!CollectSources(files, sources, error)) return Error(error);
    ArcBuildResult built = ArcBuild(sources);
    if (!built.ok) return Error(built.error);

    std::error_code ec;
    const fs::path target = fs::absolute(archive, ec);
    if (ec) return Error("bad archive name " + archive);
    // The temporary sits beside the target, so the rename stays within one folder and needs no
    // copy between file systems. The process id keeps simultaneous runs apart: demo.arc becomes
    // demo.arc.tmp-1234 in process 1234.
    fs::path temporary = target;
    temporary += ".tmp-" + std::to_string(getpid());
    if (!WriteFile(temporary, built.bytes)) {
        fs::remove(temporary, ec);
        return Error("cannot write " + temporary.string());
    }
    if (!Verify(temporary, sources, error)) {
        fs::remove(temporary, ec);
        return Error(error);
    }
    // On POSIX systems this replaces an existing target in one step, so a reader opening the
    // archive finds either the old or the new one.
    fs::rename(temporary, target, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return Error("cannot replace " + target.string() + ": " + ec.message());
    }
    return 0;
}

int List(const std::string& archive) {
    ArcMngr arc;
    if (!OpenArchive(arc, archive)) return Error("cannot open archive " + archive);
    for (int i = 0; i < arc.Count(); ++i) {
        const ARCFILE_INFO& e = arc.Entry(i);
        // The packed size is the distance to the next entry's offset: offsets 100 and 350 give
        // 250. For the last entry this reads index Count(), so the reader must supply a closing
        // record there.
        const uint32_t packed = arc.Entry(i + 1).offset - e.offset;
        std::printf("%-32s %10u %10u\n", e.name, e.size, packed);
    }
    return 0;
}

// Archives from elsewhere may hold any name; only bare base names are written
// out, so an entry can never land outside the target folder.
bool SafeName(const char* name) {
    // The test for an empty name comes first. Both kinds of slash are refused, so "a/b" and "a\b"
    // fail just as ".." does.
    return *name && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
           !std::strchr(name, '/') && !std::strchr(name, '\\');
}

// Without names it unpacks everything, otherwise the named entries in the order given. It stops at
// the first failure, and files written before that stay in the folder.
int Extract(const std::string& archive, const std::string& dir,
            const std::vector<std::string>& names) {
    ArcMngr arc;
    if (!OpenArchive(arc, archive)) return Error("cannot open archive " + archive);
    // The pointers refer to records held by arc, so arc must stay open while they are used.
    std::vector<const ARCFILE_INFO*> entries;
    if (names.empty()) {
        for (int i = 0; i < arc.Count(); ++i) entries.push_back(&arc.Entry(i));
    } else {
        for (const std::string& name : names) {
            // All names are looked up before the folder is created, so a misspelt one ends the
            // command with nothing written.
            const ARCFILE_INFO* e = arc.Find(name.c_str());
            if (!e) return Error("no entry \"" + name + "\" in " + archive);
            entries.push_back(e);
        }
    }
    std::error_code ec;
    // A folder that already exists is not an error here.
    fs::create_directories(dir, ec);
    if (ec) return Error("cannot create folder " + dir + ": " + ec.message());
    std::vector<uint8_t> bytes;
    for (const ARCFILE_INFO* e : entries) {
        // Checked before the name is joined to dir, since a name with separators or ".." could
        // lead out of it.
        if (!SafeName(e->name)) return Error(std::string("unsafe entry name \"") + e->name + "\"");
        if (!ReadEntry(arc, *e, bytes)) {
            return Error(std::string("entry \"") + e->name + "\" cannot be read");
        }
        const fs::path out = fs::path(dir) / e->name;
        if (!WriteFile(out, bytes)) return Error("cannot write " + out.string());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Skips the program name. std::min covers an argc of 0, where argv + 1 would lie beyond argv +
    // argc.
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    if (args.size() >= 3 && args[0] == "create") {
        return Create(args[1], {args.begin() + 2, args.end()});
    }
    if (args.size() == 2 && args[0] == "list") return List(args[1]);
    // With exactly three arguments the name list is empty, which Extract takes as a request for
    // all entries.
    if (args.size() >= 3 && args[0] == "extract") {
        return Extract(args[1], args[2], {args.begin() + 3, args.end()});
    }
    // Reached for an unknown command or a wrong number of arguments, including create without a
    // FILE.
    std::fputs(kUsage, stderr);
    return 1;
}
