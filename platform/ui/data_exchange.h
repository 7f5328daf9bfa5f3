// Data exchange between a dialog's members and its controls: one function
// written once per dialog serves both directions.
#pragma once

#include <QString>
#include <string>

namespace platform::ui {

class ControlSet;

class DataExchange {
public:
    DataExchange(const ControlSet& controls, bool saveAndValidate)
        : m_controls(controls), m_saveAndValidate(saveAndValidate)
    {
    }
    // true: controls → members; false: members → controls.
    bool SaveAndValidate() const { return m_saveAndValidate; }
    const ControlSet& Controls() const { return m_controls; }

private:
    const ControlSet& m_controls;
    bool m_saveAndValidate;
};

// Text of an edit, label, combo box or button.
void DDX_Text(DataExchange& dx, int id, QString& value);
void DDX_Text(DataExchange& dx, int id, std::u16string& value);
// UTF-8 members (paths and texts of the converter).
void DDX_Text(DataExchange& dx, int id, std::string& value);
// Check box state.
void DDX_Check(DataExchange& dx, int id, bool& value);

} // namespace platform::ui
