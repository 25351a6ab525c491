#pragma once
// The step image on the left of every wizard page (137 pixels wide): the steps of the wizard
// one under the other, each a caption in bold with comment lines below it, the current step
// highlighted. A wizard fills it on each page with the same steps and that page's index:
//
//   stepList->Clear();
//   for (const auto& s : steps) stepList->AddItem(s.name, s.lines);
//   stepList->SetItemIndex(i);
#include <QStringList>
#include <QWidget>

class TStepList : public QWidget {
    Q_OBJECT
public:
    static constexpr int FixedWidth = 137;

    explicit TStepList(QWidget* parent = nullptr);

    struct Item {
        QString Caption;
        QStringList Comments;
    };

    void Clear();
    void AddItem(const QString& caption, const QStringList& comments = {});
    int Count() const { return int(m_items.size()); }
    const Item& ItemAt(int index) const { return m_items.at(index); }
    // The highlighted step; -1 highlights none.
    void SetItemIndex(int index);
    int ItemIndex() const { return m_index; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Item> m_items;
    int m_index = -1;
};
