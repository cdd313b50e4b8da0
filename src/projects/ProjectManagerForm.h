#pragma once
// TProjectManagerForm ("Project Manager"): the projects of "projects.dat" in
// file order; New and Edit open the project options, Open makes the selected
// project active, Remove erases it without a question (the active project
// stays what it was).

#include <QDialog>
#include <QUuid>

#include <functional>

class QListWidget;
class QPushButton;
class TIniFile;
class THeaderBand;

class TProjectManagerForm : public QDialog
{
public:
    explicit TProjectManagerForm(TIniFile &projects, QWidget *parent = nullptr);

    void NewProject();
    void EditProject();
    void OpenProject();
    void RemoveProject();
    void PopulateProjectList(bool clearOnly = false);
    QUuid GetSelectedProject() const;

    // The project options on an identifier (which they make active on OK);
    // returns whether they were applied.
    std::function<bool(const QUuid &project)> OnEditProject;
    // Makes a project active.
    std::function<void(const QUuid &project)> OnActivate;

    THeaderBand *Header = nullptr;
    QListWidget *ProjectList = nullptr;
    QPushButton *NewButton = nullptr, *EditButton = nullptr, *RemoveButton = nullptr, *OpenButton = nullptr,
                *CloseButton = nullptr;

private:
    TIniFile &m_projects;
};
