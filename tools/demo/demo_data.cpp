/*
 * Gathers the demo's files from their makers into one list and writes it to disk as an archive,
 * with the music archive beside it. The list is built once per run and handed out as copies, so a
 * caller can change its own before passing it to the writer. The music index travels inside the
 * data archive while the music bytes go to their own file, both taken from DemoMusic() so that
 * they match.
 */
#include "tools/demo/demo_data.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "tools/demo/demo_effect.h"
#include "tools/demo/demo_menu.h"
#include "tools/demo/demo_pages.h"
#include "tools/demo/demo_play.h"
#include "tools/demo/demo_records.h"
#include "tools/demo/demo_sig.h"
#include "tools/demo/demo_stage.h"
#include "tools/demo/demo_text.h"
#include "tools/format/anm_builder.h"

namespace {

ArcSource Text(std::string name, const std::string& text) {
    return {std::move(name), std::vector<uint8_t>(text.begin(), text.end())};
}

bool WriteReplacing(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                    std::string* error) {
    // Appending keeps the whole name, so "qelotr.dat" becomes "qelotr.dat.tmp" in the same folder
    // and the rename needn't cross file systems.
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        // Closing flushes what is still buffered, so the one check below covers a failed open,
        // write or flush. It also lets go of the file before it is removed or renamed.
        file.close();
        if (!file) {
            if (error) *error = "cannot write " + temp.string();
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        // The message is built first because the remove below reuses ec and would overwrite the
        // reason.
        if (error) *error = "cannot rename " + temp.string() + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace

ArcSource DemoVersionFile() {
    // Only its presence is checked; its bytes are kept but not examined.
    return Text("qelo_0001a.ver", "qelo demo data 0001a\n");
}

ArcSource DemoSigAnm() {
    AnmEntry entry = AnmEntry::Embedded(DemoSigImage());
    entry.AddSprite(0, 0, kDemoSigWidth, kDemoSigHeight);
    // A screen layer draws over everything: the logo goes again after three
    // seconds, before play would be covered (the title lets the loading
    // screen's sprites go at that age too).
    AnmScript logo;
    // Alpha starts at 0 so the first fade has something to rise from: up over frames 0 to 30, held
    // until 150, down over 30 more, which ends at 180 just as the sprite is deleted.
    logo.Sprite(0, 0).Layer(0, 29).Pos(0, 320, 200).Alpha(0, 0).FadeTo(0, 30, 0, 255);
    logo.FadeTo(150, 30, 0, 0).Delete(180);
    entry.AddScript(logo);
    AnmFile file;
    file.Add(std::move(entry));
    return {"sig.anm", file.Build()};
}

ArcSource DemoMusicIndex() {
    return {kDemoMusicIndex, DemoMusic().index};
}

namespace {

std::vector<ArcSource> BuildDemoDataFiles() {
    std::vector<ArcSource> files;
    files.push_back(DemoVersionFile());
    files.push_back(DemoSigAnm());
    for (ArcSource& text : DemoTextFiles()) files.push_back(std::move(text));
    for (ArcSource& stage : DemoStageFiles()) files.push_back(std::move(stage));
    for (ArcSource& play : DemoPlayFiles()) files.push_back(std::move(play));
    for (ArcSource& effect : DemoEffectFiles()) files.push_back(std::move(effect));
    for (ArcSource& menu : DemoMenuFiles()) files.push_back(std::move(menu));
    for (ArcSource& pages : DemoPagesFiles()) files.push_back(std::move(pages));
    for (ArcSource& records : DemoRecordsFiles()) files.push_back(std::move(records));
    files.push_back(DemoMusicIndex());
    for (ArcSource& wave : DemoSeWaves()) files.push_back(std::move(wave));
    return files;
}

}  // namespace

std::vector<ArcSource> DemoDataFiles() {
    // The files never change within a run; tests ask for them again and again.
    static const std::vector<ArcSource> files = BuildDemoDataFiles();
    // Returns a copy, so dropping or replacing an entry leaves the kept list as it was.
    return files;
}

bool WriteDemoData(const std::filesystem::path& folder, const std::vector<ArcSource>& files,
                   std::string* error) {
    // The archive is built in memory first, so a failed build leaves both files on disk untouched.
    ArcBuildResult archive = ArcBuild(files);
    if (!archive.ok) {
        if (error) *error = archive.error;
        return false;
    }
    // The music archive is tried only once the data archive is in place.
    return WriteReplacing(folder / kDemoDataArchive, archive.bytes, error) &&
           WriteReplacing(folder / kDemoMusicArchive, DemoMusic().data, error);
}
