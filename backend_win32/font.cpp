// Core fonts: any name gives a GDI font, measured once when loaded.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "backend_win32/state.h"

using namespace vtx;

namespace {

struct FontImpl {
  HFONT font;
  XFontStruct* info;
  HDC dc;  // a memory DC with the font selected, for measuring
  // The advance of each character of the Basic Multilingual Plane, measured
  // on first use; -1 while not yet measured.
  std::vector<short> advance;
};

std::map<Font, FontImpl> g_fonts;
// Starts at 1, so a GC's default font id of 0 finds nothing in the map.
Font g_next_font = 1;

constexpr int kDefaultSize = 13;

// The pixel size of an XLFD name: the number at the start of its eighth
// "-" field; 13 when missing or not positive.
int pixel_size(const std::string& name) {
  int field = 0;
  size_t start = 0;
  // Runs one past the end so that a last field without a closing "-" is still examined.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '-') {
      // The leading "-" makes field 0 empty: "-misc-fixed-medium-r-normal--20-200" has 20 in field
      // 7. A "*" there parses as 0 and gives 13.
      if (field == 7) {
        const int v = std::atoi(name.substr(start, i - start).c_str());
        return v > 0 ? v : kDefaultSize;
      }
      ++field;
      start = i + 1;
    }
  }
  return kDefaultSize;
}

// The width in pixels of UTF-8 text on a DC with the font selected.
int text_width(HDC dc, const char* text, int length) {
  const std::wstring wide = widen(text, length);
  if (wide.empty()) return 0;
  SIZE size{};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()),
                        &size);
  return size.cx;
}

int char_advance(FontImpl& f, wchar_t c) {
  if (f.advance.empty()) f.advance.assign(0x10000, -1);
  short& a = f.advance[static_cast<unsigned short>(c)];
  if (a < 0) {
    SIZE size{};
    GetTextExtentPoint32W(f.dc, &c, 1, &size);
    a = static_cast<short>(std::clamp<LONG>(size.cx, 0, 0x7FFF));
  }
  return a;
}

// The width of `length` characters of a font: measured by `width` on the
// font's record under the lock, or max_bounds.width each for a font this
// backend did not load; 0 for no font or no characters.
template <typename Width>
int measure(XFontStruct* font, int length, Width&& width) {
  if (font == nullptr || length <= 0) return 0;
  Lock lock(mu());
  auto it = g_fonts.find(font->fid);
  if (it == g_fonts.end() || it->second.info != font) {
    return length * font->max_bounds.width;
  }
  return width(it->second);
}

void free_font(FontImpl& f) {
  release_font(f.font);
  DeleteDC(f.dc);
  DeleteObject(f.font);
}

}  // namespace

namespace vtx {

HFONT font_handle(Font id) {
  auto it = g_fonts.find(id);
  return it != g_fonts.end() ? it->second.font : nullptr;
}

void free_all_fonts() {
  for (auto& [id, f] : g_fonts) {
    free_font(f);
    std::free(f.info);
  }
  g_fonts.clear();
}

}  // namespace vtx

extern "C" {

XFontStruct* XLoadQueryFont(Display*, const char* name) {
  Lock lock(mu());
  const std::string given = name != nullptr ? name : "fixed";
  std::string lower = given;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  const bool fixed = lower.find("fixed") != std::string::npos ||
                     lower.find("courier") != std::string::npos ||
                     lower.find("mono") != std::string::npos;
  const bool bold = lower.find("bold") != std::string::npos;
  const bool italic = lower.find("-i-") != std::string::npos ||
                      lower.find("italic") != std::string::npos ||
                      lower.find("oblique") != std::string::npos;
  const int size = pixel_size(given);
  HFONT font = CreateFontW(
      -size, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic ? TRUE : FALSE,
      FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
      CLEARTYPE_QUALITY,
      static_cast<DWORD>(fixed ? (FIXED_PITCH | FF_MODERN)
                               : (VARIABLE_PITCH | FF_SWISS)),
      fixed ? L"Consolas" : L"Tahoma");
  if (font == nullptr) return nullptr;
  auto* info = static_cast<XFontStruct*>(std::calloc(1, sizeof(XFontStruct)));
  if (info == nullptr) {
    DeleteObject(font);
    return nullptr;
  }
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE m{};
  GetTextExtentPoint32W(dc, L"M", 1, &m);

  const Font id = g_next_font++;
  info->fid = id;
  // Indexed by Unicode: every character of the Basic Multilingual Plane,
  // which GDI draws with this font or one it links to.
  info->min_char_or_byte2 = 0;
  info->max_char_or_byte2 = 255;
  info->min_byte1 = 0;
  info->max_byte1 = 255;
  info->ascent = tm.tmAscent;
  info->descent = tm.tmDescent;
  const bool fixed_pitch = fixed;
  const auto narrow = static_cast<short>(fixed_pitch ? m.cx : tm.tmAveCharWidth);
  const auto wide = static_cast<short>(fixed_pitch ? m.cx : tm.tmMaxCharWidth);
  for (XCharStruct* b : {&info->min_bounds, &info->max_bounds}) {
    b->lbearing = 0;
    b->rbearing = 0;
    b->ascent = static_cast<short>(tm.tmAscent);
    b->descent = static_cast<short>(tm.tmDescent);
  }
  info->min_bounds.width = narrow;
  info->max_bounds.width = wide;
  g_fonts[id] = FontImpl{font, info, dc, {}};
  return info;
}

int XTextWidth(XFontStruct* font, const char* text, int length) {
  if (text == nullptr) return 0;
  return measure(font, length, [&](FontImpl& f) {
    return text_width(f.dc, text, length);
  });
}

int XTextWidth16(XFontStruct* font, const XChar2b* text, int length) {
  if (text == nullptr) return 0;
  return measure(font, length, [&](FontImpl& f) {
    int width = 0;
    for (int i = 0; i < length; ++i) {
      width += char_advance(
          f, static_cast<wchar_t>((text[i].byte1 << 8) | text[i].byte2));
    }
    return width;
  });
}

int XFreeFont(Display*, XFontStruct* font) {
  if (font == nullptr) return 0;
  Lock lock(mu());
  auto it = g_fonts.find(font->fid);
  // Only the registered record has GDI objects to release; another one is just freed below.
  if (it != g_fonts.end() && it->second.info == font) {
    free_font(it->second);
    g_fonts.erase(it);
  }
  std::free(font);
  return 1;
}

}  // extern "C"
