#pragma once

// HarfBuzz and FriBidi, opened when a text first needs shaping or reordering,
// so that a start which draws only Latin loads neither, nor what they pull in
// (GLib, Graphite, PCRE). Their headers give the types; nothing links them.

#include <string>

#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>

// The functions the font engine calls, each resolved by its own name.
#define RUXEL_SHAPING_FUNCTIONS(X)                                                                                     \
    X(hb_buffer_add_utf32)                                                                                             \
    X(hb_buffer_create)                                                                                                \
    X(hb_buffer_destroy)                                                                                               \
    X(hb_buffer_get_glyph_infos)                                                                                       \
    X(hb_buffer_get_glyph_positions)                                                                                   \
    X(hb_buffer_guess_segment_properties)                                                                              \
    X(hb_buffer_reset)                                                                                                 \
    X(hb_buffer_set_direction)                                                                                         \
    X(hb_buffer_set_script)                                                                                            \
    X(hb_font_destroy)                                                                                                 \
    X(hb_font_get_glyph_h_advance)                                                                                     \
    X(hb_ft_font_changed)                                                                                              \
    X(hb_ft_font_create_referenced)                                                                                    \
    X(hb_ft_font_set_load_flags)                                                                                       \
    X(hb_shape)                                                                                                        \
    X(hb_unicode_funcs_get_default)                                                                                    \
    X(hb_unicode_script)

#define RUXEL_BIDI_FUNCTIONS(X)                                                                                        \
    X(fribidi_get_bidi_types)                                                                                          \
    X(fribidi_get_bracket_types)                                                                                       \
    X(fribidi_get_mirror_char)                                                                                         \
    X(fribidi_get_par_embedding_levels_ex)                                                                             \
    X(fribidi_reorder_line)

struct ShapingLibraries {
    // A name declared cannot stand in parentheses.
    // NOLINTNEXTLINE(bugprone-macro-parentheses)
#define RUXEL_SHAPING_MEMBER(name) decltype(&::name) name = nullptr;
    RUXEL_SHAPING_FUNCTIONS(RUXEL_SHAPING_MEMBER)
    RUXEL_BIDI_FUNCTIONS(RUXEL_SHAPING_MEMBER)
#undef RUXEL_SHAPING_MEMBER

    // Opens the two libraries by these names and resolves every function.
    // False, with reason set, when a library or a function is missing; the
    // libraries stay open either way, as a process never closes them again.
    bool Load(const char* harfbuzz, const char* fribidi, std::string& reason);

    // The process's table, loaded on the first call from any thread; null
    // when it could not be, which one line on standard error says once.
    static const ShapingLibraries* Get();
};
