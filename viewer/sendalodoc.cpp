#include "sendalodoc.h"

#include <vector>

#include "codepage.h"
#include "file.h"
#include "sendaloview.h"
#include "ui/prompts.h"
#include "wstr.h"

bool CSendaloDoc::OnNewDocument()
{
    m_strPathName.clear();
    if (m_pView)
        m_pView->SetWindowText(u"");
    return true;
}

bool CSendaloDoc::OnOpenDocument(const std::string& path)
{
    platform::File file;
    if (!file.Open(path) || !Serialize(file)) {
        const std::u16string wide = platform::FromUtf8(path);
        platform::ui::AfxMessageBox(QString::fromStdU16String(platform::Format(u"Cannot open - %s", wide)));
        return false;
    }
    m_strPathName = path;
    return true;
}

bool CSendaloDoc::Serialize(platform::File& file)
{
    std::string bytes;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const std::uint32_t got = file.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        bytes.append(buffer.data(), got);
        if (got < buffer.size())
            break;
    }
    if (file.HasFailed())
        return false;
    std::u16string text;
    if (!platform::AnsiToWide(bytes, text))
        return false;
    if (m_pView)
        m_pView->SetWindowText(text);
    return true;
}
