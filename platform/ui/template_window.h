// What a dialog and a form have in common: controls built from a dialog
// template and found by identifier, the template's size in pixels, handlers
// bound to command identifiers, and data exchange with the controls.
#pragma once

#include <QSize>
#include <QWidget>
#include <functional>
#include <map>

#include "platform/ui/data_exchange.h"
#include "platform/ui/dialog_template.h"

namespace platform::ui {

template <typename Window>
class TemplateWindow : public Window {
public:
    QWidget* Item(int id) const { return m_controls.Item(id); }
    template <typename T>
    T* Item(int id) const
    {
        return m_controls.template Item<T>(id);
    }
    const ControlSet& Controls() const { return m_controls; }
    const DialogUnits& Units() const { return m_units; }
    // The template's size in pixels.
    QSize TemplateSize() const { return m_templateSize; }

    // Push buttons send their identifier when clicked; bind a handler to it.
    void BindCommand(int id, std::function<void()> handler) { m_commands[id] = std::move(handler); }

    bool UpdateData(bool saveAndValidate = true)
    {
        DataExchange dx(m_controls, saveAndValidate);
        DoDataExchange(dx);
        return true;
    }

protected:
    // The controls of the template, the window at its size; push buttons
    // go to onButton.
    TemplateWindow(const DialogTemplate& dialogTemplate, QWidget* parent, std::function<void(int)> onButton)
        : Window(parent)
    {
        m_units = m_controls.Create(*this, dialogTemplate);
        m_templateSize = m_units.ToPixels(dialogTemplate.size);
        this->resize(m_templateSize);
        m_controls.ConnectButtons(this, std::move(onButton));
    }

    // Runs the handler bound to id; false when none is.
    bool RunBoundCommand(int id)
    {
        const auto bound = m_commands.find(id);
        if (bound == m_commands.end())
            return false;
        bound->second();
        return true;
    }

    virtual void DoDataExchange(DataExchange&) {}

private:
    ControlSet m_controls;
    DialogUnits m_units;
    QSize m_templateSize;
    std::map<int, std::function<void()>> m_commands;
};

} // namespace platform::ui
