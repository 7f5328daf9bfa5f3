#include "form_view.h"

#include <QPushButton>

namespace platform::ui {

FormView::FormView(const DialogTemplate& dialogTemplate, QWidget* parent) : QWidget(parent)
{
    m_units = m_controls.Create(*this, dialogTemplate);
    m_templateSize = m_units.ToPixels(dialogTemplate.size);
    resize(m_templateSize);
    for (QWidget* widget : m_controls.InOrder()) {
        auto* button = qobject_cast<QPushButton*>(widget);
        const int id = ControlId(widget);
        if (button && id != IDC_STATIC)
            connect(button, &QPushButton::clicked, this, [this, id] { SendCommand(id); });
    }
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
