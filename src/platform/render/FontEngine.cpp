#include "render/FontEngine.h"
#include "render/GlyphKey.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "render/FontCache.h"
#include "render/FontFileReader.h"
#include "support/Utf8.h"

// Where the two faces come from; sent from a search process as Encode writes it.
struct FontEngine::FontFiles : FontChoice {};

struct FontEngine::Face {
    FT_Face face = nullptr;  // opened when first used
    std::string file;
    int index = 0;          // of the face within file
    FT_StreamRec stream{};  // reads the file, while face lives
    FontFileReader reader;  // the stream's
    int32 size64 = 0;      // the size FT_Set_Char_Size last got, 26.6 pixels
    bool embolden = false;  // the system has no bold face: thicken the outlines

    // FreeType closes the stream with the face.
    void Close()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        face = nullptr;
    }
};

namespace {

[[noreturn]] void NoUsableFont(const std::string& reason)
{
    std::fprintf(stderr, "Ruxel-Ti-Bopp: no usable font: %s\n", reason.c_str());
    std::fflush(stderr);
    std::exit(1);
}


struct FontFound {
    std::string file;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
};

// The file of the system's sans-serif in the wanted weight, from config's match.
bool Match(FcConfig* config, int weight, FontFound& found)
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (pattern == nullptr)
        return false;
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* path = nullptr;
    bool ok = match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch
        && path != nullptr;
    if (ok) {
        found.file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &found.index) != FcResultMatch)
            found.index = 0;
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &found.weight) != FcResultMatch)
            found.weight = FC_WEIGHT_REGULAR;
    }
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return ok;
}

// Reading fontconfig's configuration is most of what finding a font costs, so
// both weights are asked of one configuration. No bold match leaves bold empty.
// Untidy leaves fontconfig's memory as it is, for a process about to end.
bool FindFonts(FontFound& plain, FontFound& bold, std::string& reason, bool tidy)
{
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) {
        reason = "fontconfig could not load its configuration";
        return false;
    }
    bool found = Match(config, FC_WEIGHT_REGULAR, plain);
    if (found && !Match(config, FC_WEIGHT_BOLD, bold))
        bold = FontFound();
    else if (!found)
        reason = "fontconfig found no sans-serif font";
    if (!tidy)
        return found;
    FcConfigDestroy(config);
    // Nothing else asks fontconfig: everything it holds goes back now, and the
    // pages its reading left free in this thread's heap go back to the system.
    FcFini();
    malloc_trim(0);
    return found;
}

// The first font of fontconfig's sorted list for a sans-serif that has the
// character. Asked only for what the styles' faces lack, so the configuration
// is read then and handed back at once, as at start-up.
bool MatchCharacter(char32_t character, FontFound& found)
{
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return false;
    bool ok = false;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    FcCharSet* wanted = FcCharSetCreate();
    if (pattern != nullptr && wanted != nullptr && FcCharSetAddChar(wanted, FcChar32(character))) {
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
        for (int i = 0; sorted != nullptr && i < sorted->nfont && !ok; i++) {
            FcPattern* font = sorted->fonts[i];
            FcCharSet* has = nullptr;
            FcChar8* path = nullptr;
            FcBool scalable = FcFalse;
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, FcChar32(character))
                || FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch || path == nullptr
                || (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable))
                continue;
            found.file = reinterpret_cast<const char*>(path);
            if (FcPatternGetInteger(font, FC_INDEX, 0, &found.index) != FcResultMatch)
                found.index = 0;
            ok = true;
        }
        if (sorted != nullptr)
            FcFontSetDestroy(sorted);
    }
    if (wanted != nullptr)
        FcCharSetDestroy(wanted);
    if (pattern != nullptr)
        FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    FcFini();
    malloc_trim(0);
    return ok;
}

}  // namespace

FontEngine::Face* FontEngine::Fallback(char32_t character)
{
    std::vector<Face*>& block = fFallbacks[uint32(character >> 8)];
    for (Face* face : block) {
        if (FT_Get_Char_Index(face->face, FT_ULong(character)) != 0)
            return face;
    }
    // Each character is asked for once; what no font has is drawn as the
    // styles' face draws a missing glyph.
    if (!fFallbackAsked.emplace(character, true).second)
        return nullptr;
    FontFound found;
    if (!MatchCharacter(character, found))
        return nullptr;
    Face* face = nullptr;
    for (const std::unique_ptr<Face>& open : fFallbackFaces) {
        if (open->file == found.file && open->index == found.index)
            face = open.get();
    }
    if (face == nullptr) {
        auto opened = std::make_unique<Face>();
        opened->file = found.file;
        opened->index = found.index;
        if (!Open(*opened))
            return nullptr;
        face = opened.get();
        fFallbackFaces.push_back(std::move(opened));
    }
    if (FT_Get_Char_Index(face->face, FT_ULong(character)) == 0)
        return nullptr;
    block.push_back(face);
    return face;
}

FontEngine& FontEngine::Default()
{
    static FontEngine engine;
    return engine;
}

FontEngine::FontEngine() = default;

// Runs at exit, when no window thread draws any more.
FontEngine::~FontEngine()
{
    fGlyphs.clear();
    fFallbacks.clear();
    for (std::unique_ptr<Face>& face : fFallbackFaces)
        face->Close();
    fFallbackFaces.clear();
    for (std::unique_ptr<Face>& face : fFaces) {
        if (face)
            face->Close();
        face.reset();
    }
    if (fLibrary != nullptr)
        FT_Done_FreeType(static_cast<FT_Library>(fLibrary));
}

namespace {

// FreeType keeps the few tables it needs and reads glyphs as they are asked
// for. A mapped file would be cheaper to read but costs more memory: the kernel
// maps the cached pages around every page touched, a third of the file.
unsigned long ReadFont(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                       unsigned long count)
{
    if (count == 0)  // a seek: nonzero means it failed
        return offset > stream->size ? 1 : 0;
    return static_cast<FontFileReader*>(stream->pathname.pointer)->Read(offset, buffer, count);
}

void CloseFont(FT_Stream stream)
{
    if (stream->descriptor.value >= 0)
        close(int(stream->descriptor.value));
    stream->descriptor.value = -1;
}

}  // namespace

bool FontEngine::Open(Face& face)
{
    int fd = open(face.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_size <= 0) {
        close(fd);
        return false;
    }
    face.stream = FT_StreamRec{};
    face.stream.size = (unsigned long)info.st_size;
    face.stream.descriptor.value = fd;
    face.reader = FontFileReader(fd);
    face.stream.pathname.pointer = &face.reader;
    face.stream.read = ReadFont;
    face.stream.close = CloseFont;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &face.stream;
    FT_Face loaded = nullptr;
    // On failure FreeType has closed the stream already.
    if (FT_Open_Face(static_cast<FT_Library>(fLibrary), &args, face.index, &loaded) != 0)
        return false;
    face.face = loaded;
    if (!FT_IS_SCALABLE(loaded) || FT_Select_Charmap(loaded, FT_ENCODING_UNICODE) != 0) {
        face.Close();
        return false;
    }
    return true;
}

bool FontEngine::FindFontFiles(FontFiles& files, std::string& reason, bool tidy)
{
    FontFound plain, bold;
    if (!FindFonts(plain, bold, reason, tidy))
        return false;
    files.plain = plain.file;
    files.plainIndex = plain.index;
    if (bold.file.empty()) {
        files.bold = plain.file;
        files.boldIndex = plain.index;
        files.embolden = true;
    } else {
        files.bold = bold.file;
        files.boldIndex = bold.index;
        files.embolden = bold.weight < FC_WEIGHT_DEMIBOLD;
    }
    return true;
}

void FontEngine::Find(std::unique_lock<std::mutex>& lock)
{
    if (fFaces[0])
        return;
    FontFiles files;
    std::string reason;
    if (!FindFontFiles(files, reason)) {
        lock.unlock();
        NoUsableFont(reason);
    }
    Adopt(files, lock);
}

bool FontEngine::Adopt(const FontFiles& files, std::unique_lock<std::mutex>& lock, bool fatal)
{
    if (fLibrary == nullptr) {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) {
            if (!fatal)
                return false;
            lock.unlock();
            NoUsableFont("FreeType could not start");
        }
        fLibrary = library;
    }
    auto regular = std::make_unique<Face>();
    regular->file = files.plain;
    regular->index = files.plainIndex;
    if (!Open(*regular)) {
        if (!fatal)
            return false;
        lock.unlock();
        NoUsableFont("FreeType cannot load " + files.plain + " as a scalable Unicode font");
    }
    // The bold face opens when something first draws bold.
    auto heavy = std::make_unique<Face>();
    heavy->file = files.bold;
    heavy->index = files.boldIndex;
    heavy->embolden = files.embolden;
    fFaces[0] = std::move(regular);
    fFaces[1] = std::move(heavy);
    return true;
}

void FontEngine::BeginRequireFonts()
{
    std::unique_lock lock(fMutex);
    if (fFaces[0] || fSearchChild >= 0 || fCached)
        return;
    // Last start's choice, while its files are the same, saves the search's
    // child: forked beside SDL's start, it costs that start 2-6 ms in page
    // copies. Whether fontconfig would still choose so is checked after the
    // start, for the next one.
    FontFiles cached;
    if (ReadFontCache(FontCacheFile(), cached, fCachedFingerprint)) {
        fCached = std::make_unique<FontFiles>(cached);
        return;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        return;
    }
    if (child == 0) {
        // The child of a process with one thread may do anything; it leaves
        // without running the parent's exit handlers. Its exit gives back all
        // that fontconfig holds: taking that apart first would only keep the
        // processor from SDL's start a millisecond longer.
        close(ends[0]);
        FontFiles files;
        std::string reason;
        std::string answer = FindFontFiles(files, reason, false) ? EncodeFontChoice(files) : std::string();
        for (size_t done = 0; done < answer.size();) {
            ssize_t wrote = write(ends[1], answer.data() + done, answer.size() - done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                break;
            done += size_t(wrote);
        }
        _exit(0);
    }
    close(ends[1]);
    fSearchPipe = ends[0];
    fSearchChild = child;
}

void FontEngine::EndRequireFonts()
{
    std::unique_lock lock(fMutex);
    // The kept choice's, when it served; empty when fontconfig was just asked.
    std::string fingerprint;
    if (fSearchChild >= 0) {
        std::string answer;
        char buffer[1024];
        for (;;) {
            ssize_t got = read(fSearchPipe, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0 || answer.size() > 65536)
                break;
            answer.append(buffer, size_t(got));
        }
        close(fSearchPipe);
        int status = 0;
        while (waitpid(fSearchChild, &status, 0) < 0 && errno == EINTR) {
        }
        fSearchPipe = -1;
        fSearchChild = -1;
        FontFiles files;
        // No answer (the child failed or found nothing): the search below
        // says why, or finds what the child could not.
        if (!fFaces[0] && DecodeFontChoice(answer, files))
            Adopt(files, lock, false);
    } else if (fCached) {
        std::unique_ptr<FontFiles> cached = std::move(fCached);
        // A file that no longer opens sends this start to fontconfig.
        if (!fFaces[0] && Adopt(*cached, lock, false))
            fingerprint = fCachedFingerprint;
    }
    Find(lock);
    FontFiles chosen;
    chosen.plain = fFaces[0]->file;
    chosen.plainIndex = fFaces[0]->index;
    chosen.bold = fFaces[1]->file;
    chosen.boldIndex = fFaces[1]->index;
    chosen.embolden = fFaces[1]->embolden;
    KeepChoice(chosen, fingerprint);
}

void FontEngine::KeepChoice(const FontFiles& files, const std::string& fingerprint)
{
    fKept = std::make_unique<FontFiles>(files);
    fKeptFingerprint = fingerprint;
}

void FontEngine::CheckChoice()
{
    std::unique_ptr<FontFiles> kept;
    std::string fingerprint;
    {
        std::lock_guard lock(fMutex);
        kept = std::move(fKept);
        fingerprint = std::move(fKeptFingerprint);
    }
    if (!kept)
        return;
    // Taken after the search, so that fontconfig's own cache files it may just
    // have written are part of it. A kept choice that fontconfig might no
    // longer make goes: the next start searches in its child, as a first start
    // does, rather than this process holding fontconfig's whole configuration.
    const std::string file = FontCacheFile();
    const std::string now = FontLookupFingerprint();
    if (now == fingerprint)
        return;
    if (fingerprint.empty())
        WriteFontCache(file, now, *kept);
    else
        ForgetFontCache(file);
}

FontEngine::Face& FontEngine::Load(FontStyle style, std::unique_lock<std::mutex>& lock)
{
    Find(lock);
    if (style == FontStyle::Plain)
        return *fFaces[0];
    Face& bold = *fFaces[1];
    if (bold.face == nullptr && !Open(bold)) {
        // The plain face loads; a window thread must not end the program over
        // bold, so it thickens the plain outlines instead.
        bold.file = fFaces[0]->file;
        bold.index = fFaces[0]->index;
        bold.embolden = true;
        if (!Open(bold)) {
            lock.unlock();
            NoUsableFont(bold.file + " cannot be loaded a second time");
        }
    }
    return bold;
}

void FontEngine::SetSize(Face& face, int32 size64)
{
    if (face.size64 == size64)
        return;
    FT_Set_Char_Size(face.face, 0, size64, 72, 72);
    face.size64 = size64;
}

void FontEngine::RequireFonts()
{
    std::unique_lock lock(fMutex);
    Find(lock);
}

std::string FontEngine::FontFile(FontStyle style)
{
    std::lock_guard lock(fMutex);
    const std::unique_ptr<Face>& slot = fFaces[style == FontStyle::Bold ? 1 : 0];
    return slot ? slot->file : std::string();
}

FontMetrics FontEngine::Metrics(FontStyle style, float size)
{
    int32 size64 = ToSize64(size);
    uint64 key = GlyphKey(style, size64, 0);
    std::unique_lock lock(fMutex);
    auto found = fMetrics.find(key);
    if (found != fMetrics.end())
        return found->second;
    Face& face = Load(style, lock);
    SetSize(face, size64);
    const FT_Size_Metrics& metrics = face.face->size->metrics;
    FontMetrics result;
    result.ascent = std::ceil(float(metrics.ascender) / 64);
    result.descent = std::ceil(float(-metrics.descender) / 64);
    result.leading = std::max(0.0f, std::round(float(metrics.height) / 64) - result.ascent - result.descent);
    fMetrics.emplace(key, result);
    return result;
}

const GlyphBitmap* FontEngine::Glyph(Face& face, FontStyle style, int32 size64, char32_t character)
{
    uint64 key = GlyphKey(style, size64, character);
    auto found = fGlyphs.find(key);
    if (found != fGlyphs.end())
        return found->second.get();

    auto glyph = std::make_unique<GlyphBitmap>();
    if (character >= 0x20) {
        Face* from = &face;
        FT_UInt index = FT_Get_Char_Index(face.face, FT_ULong(character));
        if (index == 0 && character >= 0x80) {
            if (Face* other = Fallback(character)) {
                from = other;
                index = FT_Get_Char_Index(other->face, FT_ULong(character));
            }
        }
        SetSize(*from, size64);
        if (FT_Load_Glyph(from->face, index, FT_LOAD_DEFAULT) == 0) {
            FT_GlyphSlot slot = from->face->glyph;
            if ((face.embolden || (from != &face && style == FontStyle::Bold)) && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
                FT_Outline_Embolden(&slot->outline, size64 / 24);
                slot->advance.x += size64 / 24;
            }
            glyph->advance = int32((slot->advance.x + 32) >> 6);
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0
                && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                const FT_Bitmap& bitmap = slot->bitmap;
                glyph->left = slot->bitmap_left;
                glyph->top = slot->bitmap_top;
                glyph->width = int32(bitmap.width);
                glyph->height = int32(bitmap.rows);
                glyph->coverage.resize(size_t(glyph->width) * size_t(glyph->height));
                for (int32 y = 0; y < glyph->height; y++) {
                    const unsigned char* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
                    std::copy_n(row, glyph->width, glyph->coverage.data() + size_t(y) * glyph->width);
                }
            }
        }
    }
    const GlyphBitmap* result = glyph.get();
    fGlyphs.emplace(key, std::move(glyph));
    return result;
}

void FontEngine::Glyphs(FontStyle style, float size, std::string_view text,
                        std::vector<const GlyphBitmap*>& out)
{
    out.clear();
    int32 size64 = ToSize64(size);
    std::unique_lock lock(fMutex);
    Face& face = Load(style, lock);
    for (size_t offset = 0; offset < text.size(); offset = utf8::Next(text, offset))
        out.push_back(Glyph(face, style, size64, utf8::Decode(text, offset)));
}
