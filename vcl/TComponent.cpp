/*
 * Keeps a tree of components, each held by a unique_ptr in its owner's list. Constructing one with
 * an owner enters it there, so it must be made with new and is freed with that owner. A property
 * or event name that reaches this class unrecognised throws.
 */
#include "TComponent.h"
#include "Exception.h"

#include <QJsonValue>

#include <algorithm>

namespace {

// Names match with ASCII letters in either case; any other character must be the same.
bool SameName(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (lower(x) != lower(y))
            return false;
    }
    return true;
}

} // namespace

TComponent::TComponent(TComponent *AOwner)
    : owner_(AOwner)
{
    if (owner_)
        owner_->components_.emplace_back(this);
}

TComponent::~TComponent()
{
    DestroyComponents();
    // A component whose constructor failed leaves its owner's list here.
    if (owner_) {
        auto &siblings = owner_->components_;
        const auto self = std::find_if(siblings.begin(), siblings.end(), [this](const auto &c) { return c.get() == this; });
        if (self != siblings.end()) {
            // This object is already being destroyed, so the pointer must let go of it before the
            // erase, which would otherwise delete it a second time.
            self->release();
            siblings.erase(self);
        }
    }
}

void TComponent::DestroyComponents()
{
    while (!components_.empty()) {
        std::unique_ptr<TComponent> last = std::move(components_.back());
        components_.pop_back();
        // The component has left the list by now; without an owner its destructor skips the search
        // there.
        last->owner_ = nullptr;
    }
}

TComponent *TComponent::FindComponent(const QString &name) const
{
    // Oldest first, so of two components with the same name the one created earlier is found.
    for (const auto &component : components_) {
        if (SameName(component->name_, name))
            return component.get();
    }
    return nullptr;
}

void TComponent::SetProperty(const QString &name, const QJsonValue &value)
{
    if (name == u"Name")
        name_ = value.toString();
    else if (name == u"Tag")
        tag_ = value.toInt();
    else
        throw Exception(QStringLiteral("Property %1 does not exist").arg(name));
}

void TComponent::SetEvent(const QString &name, const TNotifyEvent &)
{
    throw Exception(QStringLiteral("Event %1 does not exist").arg(name));
}
