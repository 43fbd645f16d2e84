#pragma once

#include <QLatin1String>

namespace lustrane {

// Names of the settings entries that many parts of the application read.
namespace prefs {
constexpr QLatin1String FavorSpeedFactor("Favor Speed Factor");
constexpr QLatin1String AllowNetworkConnection("Allow Network Connection");
constexpr QLatin1String LastMessageViewTime("Last Message View Time");
constexpr QLatin1String UserSettingsImported("User Settings Imported");
constexpr QLatin1String CustomMatteColor("Custom Matte Color");
constexpr QLatin1String PreviewCheckerboardColor1("Preview Checkerboard Color 1");
constexpr QLatin1String PreviewCheckerboardColor2("Preview Checkerboard Color 2");
constexpr QLatin1String PreviewMatte("Preview Matte");
constexpr QLatin1String UseProgressivePreview("Use Progressive Preview");
constexpr QLatin1String PreviewCheckerboardSize("Preview Checkerboard Size");
// 0 the filtered layer, 1 a duplicate layer (the default), 2 a layer of its own.
constexpr QLatin1String OutputOnNewLayer("Output On New Layer");
constexpr QLatin1String ExportFolder("Export Folder");
constexpr QLatin1String JPEGCompressionLevel("JPEG Compression Level");
constexpr QLatin1String UserFolder("User Folder");
// The group that holds the others.
constexpr QLatin1String FilterDialog("FilterDialog");
constexpr QLatin1String RSSFeed("RSSFeed");
constexpr QLatin1String AnalyticsEnabled("AnalyticsEnabled");
constexpr QLatin1String ForceSRGBDefaultColorSpace("Force sRGB Default Color Space");

constexpr QLatin1String NotificationDismiss("NotificationDismiss");
constexpr QLatin1String NotificationCritical("NotificationCritical");
constexpr QLatin1String NotificationWarning("NotificationWarning");
constexpr QLatin1String NotificationTip("NotificationTip");
} // namespace prefs

} // namespace lustrane
