/*
 * Hands the change to ChangeSettings with KeepUnsaved::Yes and returns true for the outcome Saved
 * alone. Any other outcome picks a message naming the file, adds the reason when there is one, and
 * shows it before returning false.
 */
#include "viewer/dialogs/savesettings.h"

#include <QString>

#include "platform/ui/prompts.h"

bool SaveSettingsChange(const std::u16string& path, const SettingsChange& change)
{
    const SettingsResult result = ChangeSettings(path, change, KeepUnsaved::Yes);
    if (result.outcome == SettingsOutcome::Saved)
        return true;
    const char* what = "설정 파일을 저장하지 못했습니다 - %1";
    if (result.outcome == SettingsOutcome::Unreadable)
        what = "설정 파일을 읽을 수 없어 저장하지 않았습니다 - %1";
    else if (result.outcome == SettingsOutcome::Busy)
        what = "다른 프로그램이 설정 파일을 쓰고 있어 저장하지 못했습니다 - %1";
    QString text = QString::fromUtf8(what).arg(QString::fromStdU16String(path));
    if (!result.reason.empty())
        text += QStringLiteral("\n(") + QString::fromStdString(result.reason) + QStringLiteral(")");
    // A declined change gets no promise that it lasts until the end.
    if (result.outcome != SettingsOutcome::Declined)
        text += QString::fromUtf8("\n바뀐 설정은 센달로를 끝낼 때까지만 쓰입니다.");
    platform::ui::AfxMessageBox(text);
    return false;
}
