#pragma once

#include <QString>
#include <exception>

// The root of the layer's errors. Handlers never catch them: the application's
// error report shows Message(), and the start-up's last-resort report names
// ClassName() too.
class Exception : public std::exception {
public:
    explicit Exception(QString message);

    const QString &Message() const { return message_; }
    virtual QString ClassName() const { return QStringLiteral("Exception"); }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};
