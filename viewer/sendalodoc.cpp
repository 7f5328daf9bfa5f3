/*
 * Loads a file into the entry view as text, or empties that view. OnOpenDocument opens the file
 * and hands it to Serialize, which reads and decodes everything before it touches the view. m_bCut
 * carries the result of the size limit back to the caller, which tells the user.
 */
#include "viewer/sendalodoc.h"

#include <QString>
#include <algorithm>
#include <new>
#include <vector>

#include "platform/codepage.h"
#include "common/dictformat.h"
#include "platform/file.h"
#include "viewer/sendaloview.h"
#include "platform/ui/prompts.h"
#include "platform/wstr.h"

bool CSendaloDoc::OnNewDocument()
{
    m_strPathName.clear();
    m_bCut = false;
    if (m_pView)
        m_pView->SetWindowText(u"");
    return true;
}

bool CSendaloDoc::OnOpenDocument(const std::string& path)
{
    const std::u16string wide = platform::FromUtf8(path);
    platform::File file;
    try {
        // Only a regular file: a pipe would hold the viewer for ever, a
        // device never end.
        if (!file.OpenRegular(path) || !Serialize(file)) {
            std::u16string text = platform::Format(u"Cannot open - %s", wide);
            // Still open means that reading or decoding failed, so the system's reason is added
            // only when the open itself did.
            if (!file.IsOpen())
                text += u": " + platform::FromUtf8(file.GetErrorText());
            platform::ui::AfxMessageBox(QString::fromStdU16String(text));
            return false;
        }
    } catch (const std::bad_alloc&) {
        platform::ui::AfxMessageBox(
            QString::fromStdU16String(platform::Format(u"메모리가 부족하여 파일을 보여 줄 수 없습니다 - %s", wide)));
        return false;
    }
    // Set only after success, so a failed open leaves the former path.
    m_strPathName = path;
    if (m_bCut)
        platform::ui::AfxMessageBox(QString::fromStdU16String(platform::Format(
            u"파일이 너무 커서 앞부분(%dMB)만 보여 줍니다 - %s", static_cast<long long>(MAX_DOCUMENT_BYTES >> 20), wide)));
    return true;
}

bool CSendaloDoc::Serialize(platform::File& file)
{
    m_bCut = false;
    std::string bytes;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        // 16 MB is 256 full buffers; a file of exactly that size gets here with no room, the extra
        // read returns 0 and m_bCut stays false.
        const std::size_t room = MAX_DOCUMENT_BYTES - bytes.size();
        if (room == 0) {
            // Full: one more byte tells whether the file goes on.
            char more = 0;
            m_bCut = file.Read(&more, 1) == 1;
            break;
        }
        const auto want = static_cast<std::uint32_t>(std::min(buffer.size(), room));
        const std::uint32_t got = file.Read(buffer.data(), want);
        bytes.append(buffer.data(), got);
        if (got < want)
            break;
    }
    // A short read ends the loop at the end of the file and on an error alike; this tells them
    // apart.
    if (file.HasFailed())
        return false;
    if (m_bCut && DanglingLeadByte(bytes))
        bytes.pop_back(); // its trail lies past the cut
    std::u16string text;
    if (!platform::AnsiToWide(bytes, text))
        return false;
    if (m_pView)
        m_pView->SetWindowText(text);
    return true;
}
