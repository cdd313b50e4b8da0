/*
 * Lists the projects read from the projects store and lets the user create, edit, open or remove
 * one. The buttons and a double-click call the four actions. New and Edit pass an identifier to
 * OnEditProject and reload the list only when it reports the options applied. Open passes the
 * selection to OnActivate and accepts, and Remove deletes the stored record and reloads.
 */
#include "projects/ProjectManagerForm.h"

#include "platform/Guid.h"
#include "controls/HeaderBand.h"
#include "controls/StoreListDelegate.h"
#include "workspace/ProjectManager.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TProjectManagerForm::TProjectManagerForm(TIniFile &projects, QWidget *parent) : QDialog(parent), m_projects(projects)
{
    setObjectName(QStringLiteral("ProjectManagerForm"));
    setWindowTitle(QStringLiteral("Project Manager"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    Header =
        new THeaderBand(QStringLiteral("Project:"), QStringLiteral("Create, edit, open and remove projects"), this);
    layout->addWidget(Header);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    ProjectList = new QListWidget(this);
    ProjectList->setObjectName(QStringLiteral("ProjectList"));
    TStoreListDelegate::Install(ProjectList, ProjectListIcon());
    body->addWidget(ProjectList, 1);
    auto *buttons = new QVBoxLayout;
    NewButton = new QPushButton(QStringLiteral("New Project"), this);
    EditButton = new QPushButton(QStringLiteral("Edit Project"), this);
    RemoveButton = new QPushButton(QStringLiteral("Remove Project"), this);
    OpenButton = new QPushButton(QStringLiteral("Open Project"), this);
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton *button : {NewButton, EditButton, RemoveButton, OpenButton})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    body->addLayout(buttons);
    layout->addLayout(body, 1);
    connect(NewButton, &QPushButton::clicked, this, [this] { NewProject(); });
    connect(EditButton, &QPushButton::clicked, this, [this] { EditProject(); });
    connect(RemoveButton, &QPushButton::clicked, this, [this] { RemoveProject(); });
    connect(OpenButton, &QPushButton::clicked, this, [this] { OpenProject(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // Double-clicking an entry edits it rather than opening it. Close rejects, so a caller can
    // tell a closed dialog from an opened project by the result of exec.
    connect(ProjectList, &QListWidget::itemDoubleClicked, this, [this] { EditProject(); });
    PopulateProjectList();
    resize(440, 300);
}

// With clearOnly the list is only emptied; otherwise it is rebuilt from the store, which drops any
// selection.
void TProjectManagerForm::PopulateProjectList(bool clearOnly)
{
    ProjectList->clear();
    if (!clearOnly)
        FillStoreList(ProjectList, ReadProjectList(m_projects));
}

QUuid TProjectManagerForm::GetSelectedProject() const
{
    return SelectedStoreId(ProjectList);
}

void TProjectManagerForm::NewProject()
{
    // A freshly made identifier goes to the handler; without a handler, or when it reports no
    // change, the list is left alone.
    if (OnEditProject && OnEditProject(CreateGUID()))
        PopulateProjectList();
}

void TProjectManagerForm::EditProject()
{
    const QUuid project = GetSelectedProject();
    if (!project.isNull() && OnEditProject && OnEditProject(project))
        PopulateProjectList();
}

void TProjectManagerForm::OpenProject()
{
    const QUuid project = GetSelectedProject();
    // With nothing selected the dialog stays open and nothing is activated.
    if (project.isNull())
        return;
    if (OnActivate)
        OnActivate(project);
    accept();
}

void TProjectManagerForm::RemoveProject()
{
    const QUuid project = GetSelectedProject();
    if (project.isNull())
        return;
    // Removes at once, without asking, then reloads so the entry disappears.
    DeleteStoreRecord(m_projects, project);
    PopulateProjectList();
}
