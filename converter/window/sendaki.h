// The converter application: one document, its frame and its form view.
#pragma once

#include <memory>

class CMainFrame;
class CSendakiDoc;
class CSendakiView;

class CSendakiApp {
public:
    CSendakiApp();
    ~CSendakiApp();

    // Creates the document, the frame and the view, and shows the window.
    bool InitInstance();

    void OnAppAbout();
    void OnFileNew();
    void OnFileOpen();

    CMainFrame* GetMainFrame() const { return m_pMainWnd.get(); }
    CSendakiDoc* GetDocument() const { return m_pDoc.get(); }
    CSendakiView* GetView() const { return m_pView; }

private:
    void UpdateFrameTitle();

    std::unique_ptr<CSendakiDoc> m_pDoc;
    std::unique_ptr<CMainFrame> m_pMainWnd;
    CSendakiView* m_pView = nullptr; // owned by the frame
};
