#pragma once
// The internal site every page is served from. WebKitGTK cannot intercept https, so the shell registers its
// own secure scheme; every rule that compares against the site's address uses this one constant.

#include <string_view>

namespace tarvel {

inline constexpr std::string_view kSiteBase = "zqo://localhost/";
inline constexpr std::string_view kSiteScheme = "zqo";
inline constexpr std::string_view kStartPage = "index.html";
inline constexpr std::string_view kProductName = "Tarvel";
inline constexpr std::string_view kProductVersion = "1.0.26";
inline constexpr std::string_view kApplicationId = "com.orvane.zqoffice";

// Asks the open editor to write its unsaved work to its records; pages without the hook ignore it.
inline constexpr std::string_view kKeepSafeScript =
    "try { window.__zqKeepSafe && window.__zqKeepSafe(); } catch (e) {}";

}  // namespace tarvel
