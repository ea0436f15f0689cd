#ifndef DJVU_SPLIT_SCRIPT_PATHS_H_
#define DJVU_SPLIT_SCRIPT_PATHS_H_

#include <string>
#include <string_view>

// How paths are written. Windows: "\" (or "/") between names, roots such as
// "C:\", "\\server\share\" and "\", and the Latin letters in either case.
// POSIX: "/" between names, "/" the root, byte for byte. The functions below
// take the style, so that each is tested in both on any platform; the
// programs use the host's.
enum class PathStyle { kPosix, kWindows };

#ifdef _WIN32
inline constexpr PathStyle kHostPathStyle = PathStyle::kWindows;
#else
inline constexpr PathStyle kHostPathStyle = PathStyle::kPosix;
#endif

// What separates names in a path of this style, the one written first.
constexpr std::string_view path_separators(PathStyle style) {
  return style == PathStyle::kWindows ? "\\/" : "/";
}

inline constexpr std::string_view kPathSeparators = path_separators(kHostPathStyle);
inline constexpr bool kWindowsPaths = kHostPathStyle == PathStyle::kWindows;

std::string join_path(const std::string& folder, std::string_view name, PathStyle style = kHostPathStyle);
// The folder that holds path ("" for a bare name, the root for the root).
std::string parent_path(const std::string& path, PathStyle style = kHostPathStyle);
std::string file_name_of(const std::string& path, PathStyle style = kHostPathStyle);
// The extension a DjVu document's name ends in, ".djvu" or ".djv" in any
// case, as the name spells it; "" for none.
std::string_view djvu_extension_of(std::string_view name);
// NAME-pages beside NAME.djvu (or NAME.djv, in any case); NAME-pages beside
// a document of another name.
std::string default_pages_folder(const std::string& document, PathStyle style = kHostPathStyle);
// Whether two paths from the root name one folder: on Windows in any case of
// the Latin letters, with either separator; byte for byte on POSIX.
bool same_path(const std::string& a, const std::string& b, PathStyle style = kHostPathStyle);
// Whether an indirect document's name for one of its files names a file in
// the document's own folder on any system: no folder, drive or stream in
// it, nor a name that Windows reads as the folder itself.
bool is_name_in_folder(std::string_view name);

#endif  // DJVU_SPLIT_SCRIPT_PATHS_H_
