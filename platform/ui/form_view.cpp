/*
 * Builds a form from a template and passes its commands to SendCommand.
 */
#include "platform/ui/form_view.h"

namespace platform::ui {

FormView::FormView(const DialogTemplate& dialogTemplate, QWidget* parent)
    : TemplateWindow(dialogTemplate, parent, [this](int id) { SendCommand(id); })
{
}

} // namespace platform::ui
