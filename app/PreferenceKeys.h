#pragma once

#include <QLatin1String>

namespace lustrane {

// Names of the settings entries that many parts of the application read.
namespace prefs {
inline const QLatin1String FavorSpeedFactor("Favor Speed Factor");
inline const QLatin1String AllowNetworkConnection("Allow Network Connection");
inline const QLatin1String LastMessageViewTime("Last Message View Time");
inline const QLatin1String UserSettingsImported("User Settings Imported");
inline const QLatin1String CustomMatteColor("Custom Matte Color");
inline const QLatin1String PreviewCheckerboardColor1("Preview Checkerboard Color 1");
inline const QLatin1String PreviewCheckerboardColor2("Preview Checkerboard Color 2");
inline const QLatin1String PreviewMatte("Preview Matte");
inline const QLatin1String UseProgressivePreview("Use Progressive Preview");
inline const QLatin1String PreviewCheckerboardSize("Preview Checkerboard Size");
// 0 the filtered layer, 1 a duplicate layer (the default), 2 a layer of its own.
inline const QLatin1String OutputOnNewLayer("Output On New Layer");
inline const QLatin1String ExportFolder("Export Folder");
inline const QLatin1String JPEGCompressionLevel("JPEG Compression Level");
inline const QLatin1String UserFolder("User Folder");
// The group that holds the others.
inline const QLatin1String FilterDialog("FilterDialog");
inline const QLatin1String RSSFeed("RSSFeed");
inline const QLatin1String AnalyticsEnabled("AnalyticsEnabled");
inline const QLatin1String ForceSRGBDefaultColorSpace("Force sRGB Default Color Space");

inline const QLatin1String NotificationDismiss("NotificationDismiss");
inline const QLatin1String NotificationCritical("NotificationCritical");
inline const QLatin1String NotificationWarning("NotificationWarning");
inline const QLatin1String NotificationTip("NotificationTip");
} // namespace prefs

} // namespace lustrane
