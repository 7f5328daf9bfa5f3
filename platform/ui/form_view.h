// A form: a child window without caption built from a dialog template,
// the view of a frame. Its size is the template's size.
#pragma once

#include <QWidget>

#include "platform/ui/template_window.h"

namespace platform::ui {

class FormView : public TemplateWindow<QWidget> {
    Q_OBJECT
public:
    explicit FormView(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);

    QSize sizeHint() const override { return TemplateSize(); }

    // Runs the handler bound to the command; false when none is.
    bool SendCommand(int id) { return RunBoundCommand(id); }
};

} // namespace platform::ui
