#pragma once

#include <QList>
#include <QString>

namespace lustrane {

enum NotifyType { NotifyTip = 0, NotifyWarning = 1, NotifyCritical = 2 };
enum NotifyInfoType { NotifyInfoNone = 0, NotifyInfoScalingMode = 1, NotifyInfoShape = 2 };

// One notice the window shows for an effect.
struct EffectNotice {
    NotifyType type = NotifyTip;
    QString message;
    NotifyInfoType infoType = NotifyInfoNone;
    QString infoUrl;
};

using EffectNoticeList = QList<EffectNotice>;

} // namespace lustrane
