#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QJsonValue;
class TComponent;

using TNotifyEvent = std::function<void(TComponent *Sender)>;

// Every object of a window: it has a name, a tag, and an owner that frees it
// with itself. The owner is not always where a control is shown (a label owned
// by the form sits inside a panel), so ownership and parenthood stay apart.
class TComponent {
public:
    explicit TComponent(TComponent *AOwner);
    virtual ~TComponent();
    TComponent(const TComponent &) = delete;
    TComponent &operator=(const TComponent &) = delete;

    TComponent *Owner() const { return owner_; }
    const QString &Name() const { return name_; }
    void SetName(const QString &name) { name_ = name; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    // Only among the components owned directly; ASCII letters match in either case.
    TComponent *FindComponent(const QString &name) const;
    int ComponentCount() const { return int(components_.size()); }
    TComponent *Components(int index) const { return components_.at(index).get(); }

    // A window's design sets its components' properties by name; Loaded()
    // runs on each once the whole design is in place. A property the class
    // does not know throws, so a mistyped design fails when the window is made.
    virtual void SetProperty(const QString &name, const QJsonValue &value);
    virtual void SetEvent(const QString &name, const TNotifyEvent &handler);
    virtual void Loaded() {}

protected:
    // Frees the owned components, newest first, so that a control goes before
    // the panel or form that holds it.
    void DestroyComponents();

private:
    TComponent *owner_;
    QString name_;
    int tag_ = 0;
    std::vector<std::unique_ptr<TComponent>> components_;
};
