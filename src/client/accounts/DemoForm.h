#pragma once

#include <QJsonObject>
#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace qb {

class AppContext;

/// "Open Demo account": the holder's details, leverage, initial deposit, two passwords and one of
/// the broker's demo trading groups; creates the account on the broker's trading server.
class DemoForm final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCountryId = 48;

    explicit DemoForm(AppContext &ctx, QWidget *parent = nullptr);

    enum class Field { FirstName, LastName, Email, Phone, MasterPassword, InvestorPassword };
    [[nodiscard]] QLineEdit *field(Field f) const;
    [[nodiscard]] QComboBox *leverage() const { return m_leverage; }
    [[nodiscard]] QDoubleSpinBox *deposit() const { return m_deposit; }
    [[nodiscard]] QComboBox *group() const { return m_group; }
    [[nodiscard]] QPushButton *submitButton() const { return m_submit; }
    [[nodiscard]] QPushButton *retryButton() const { return m_retry; }
    /// "Log in now" on the page that names a created account.
    [[nodiscard]] QPushButton *loginNowButton() const { return m_loginNow; }
    [[nodiscard]] QPushButton *anotherButton() const { return m_another; }
    /// The login of the account this form created last; empty before.
    [[nodiscard]] const QString &createdLogin() const { return m_createdLogin; }
    /// "loading", "error", "form" or "created".
    [[nodiscard]] QString page() const;
    [[nodiscard]] bool groupSectionShown() const;

    /// The request body: every field, `state` "active" and `country_id` 48 always.
    [[nodiscard]] QJsonObject model() const;
    /// The messages of the rules that fail (empty when the form may be sent).
    [[nodiscard]] QStringList ruleFailures() const;
    void submit();
    void loadGroups();
    /// Logs in to the account just created, as switching to it from the accounts list does.
    void logInNow();

private:
    void showCreated(const QJsonValue &account, const QString &masterPassword);
    /// Back to the defaults: nothing typed stays in the form.
    void clearForm();

    AppContext &m_ctx;
    QStackedWidget *m_pages;
    QLabel *m_loadError;
    QPushButton *m_retry;
    QMap<Field, QLineEdit *> m_fields;
    QComboBox *m_leverage;
    QDoubleSpinBox *m_deposit;
    QComboBox *m_group;
    QWidget *m_groupSection;
    QPushButton *m_submit;
    QLabel *m_createdText;
    QPushButton *m_loginNow;
    QPushButton *m_another;
    QString m_createdLogin;
    QString m_createdBroker; // the uuid of the broker it was created at, for "Log in now"
};

} // namespace qb
