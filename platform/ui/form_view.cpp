#include "form_view.h"


namespace platform::ui {

FormView::FormView(const DialogTemplate& dialogTemplate, QWidget* parent) : QWidget(parent)
{
    m_units = m_controls.Create(*this, dialogTemplate);
    m_templateSize = m_units.ToPixels(dialogTemplate.size);
    resize(m_templateSize);
    m_controls.ConnectButtons(this, [this](int id) { SendCommand(id); });
}

void FormView::BindCommand(int id, std::function<void()> handler)
{
    m_commands[id] = std::move(handler);
}

bool FormView::SendCommand(int id)
{
    const auto bound = m_commands.find(id);
    if (bound == m_commands.end())
        return false;
    bound->second();
    return true;
}

bool FormView::UpdateData(bool saveAndValidate)
{
    DataExchange dx(m_controls, saveAndValidate);
    DoDataExchange(dx);
    return true;
}

void FormView::DoDataExchange(DataExchange&) {}

} // namespace platform::ui
