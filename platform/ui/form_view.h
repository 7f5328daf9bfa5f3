// A form: a child window without caption built from a dialog template,
// the view of a frame. Its size is the template's size.
#pragma once

#include <QWidget>
#include <functional>
#include <map>

#include "data_exchange.h"
#include "dialog_template.h"

namespace platform::ui {

class FormView : public QWidget {
    Q_OBJECT
public:
    explicit FormView(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);

    QWidget* Item(int id) const { return m_controls.Item(id); }
    template <typename T>
    T* Item(int id) const
    {
        return m_controls.Item<T>(id);
    }
    const ControlSet& Controls() const { return m_controls; }
    const DialogUnits& Units() const { return m_units; }
    QSize TemplateSize() const { return m_templateSize; }
    QSize sizeHint() const override { return m_templateSize; }

    // Push buttons send their identifier when clicked.
    void BindCommand(int id, std::function<void()> handler);
    bool SendCommand(int id);

    bool UpdateData(bool saveAndValidate = true);

protected:
    virtual void DoDataExchange(DataExchange& dx);

private:
    ControlSet m_controls;
    DialogUnits m_units;
    QSize m_templateSize;
    std::map<int, std::function<void()>> m_commands;
};

} // namespace platform::ui
