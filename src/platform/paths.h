#ifndef DJVU_SPLIT_SCRIPT_PATHS_H_
#define DJVU_SPLIT_SCRIPT_PATHS_H_

#include <string>
#include <string_view>

// Paths as the platform writes them: "\" (or "/") between names on Windows,
// "/" on POSIX.
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "\\/";
inline constexpr bool kWindowsPaths = true;
#else
inline constexpr std::string_view kPathSeparators = "/";
inline constexpr bool kWindowsPaths = false;
#endif

std::string join_path(const std::string& folder, std::string_view name);
// The folder that holds path ("" for a bare name, the root for the root).
std::string parent_path(const std::string& path);
std::string file_name_of(const std::string& path);
// NAME-pages beside NAME.djvu (or NAME.djv, in any case); NAME-pages beside
// a document of another name.
std::string default_pages_folder(const std::string& document);
// Whether two paths from the root name one folder: on Windows in any case of
// the Latin letters, with either separator; byte for byte on POSIX.
bool same_path(const std::string& a, const std::string& b);
// Whether an indirect document's name for one of its files names a file in
// the document's own folder on any system: no folder, drive or stream in
// it, nor a name that Windows reads as the folder itself.
bool is_name_in_folder(std::string_view name);

#endif  // DJVU_SPLIT_SCRIPT_PATHS_H_
