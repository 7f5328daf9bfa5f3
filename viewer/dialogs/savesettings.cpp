#include "savesettings.h"

#include <QString>

#include "ui/prompts.h"

std::int32_t SaveSettings(CIniFile& ini)
{
    const std::int32_t result = ini.Save();
    if (result != 0) {
        const QString path = QString::fromStdU16String(ini.GetPath());
        platform::ui::AfxMessageBox(QString::fromUtf8("설정 파일을 저장하지 못했습니다 - %1").arg(path));
    }
    return result;
}
