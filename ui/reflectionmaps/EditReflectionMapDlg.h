#pragma once

#include "ui/reflectionmaps/ReflectionMapLibrary.h"

#include <QDialog>

class QLineEdit;

namespace lustrane {

// Asks for the category, name and description of a map at import and editing.
class EditReflectionMapDlg : public QDialog {
    Q_OBJECT
public:
    EditReflectionMapDlg(QWidget* parent, const ReflectionMapInfo& info);

    ReflectionMapInfo info;

    QLineEdit* categoryEdit() const { return m_category; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* descriptionEdit() const { return m_description; }

public slots:
    void onOKClicked();
    void onCancelClicked();

private:
    QLineEdit* m_category = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_description = nullptr;
};

} // namespace lustrane
