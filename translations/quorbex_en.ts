<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>QObject</name>
    <message>
        <source>Coming soon to this workspace.</source>
        <translation>Coming soon to this workspace.</translation>
    </message>
</context>
<context>
    <name>qb::AuthPanel</name>
    <message>
        <source>Login / Register</source>
        <translation>Login / Register</translation>
    </message>
    <message>
        <source>Accounts</source>
        <translation>Accounts</translation>
    </message>
    <message>
        <source>Connect to account</source>
        <translation>Connect to account</translation>
    </message>
    <message>
        <source>Open Demo account</source>
        <translation>Open Demo account</translation>
    </message>
    <message>
        <source> Trading accounts </source>
        <translation> Trading accounts </translation>
    </message>
    <message>
        <source>Trading accounts</source>
        <translation>Trading accounts</translation>
    </message>
    <message>
        <source> Select an account to view details. </source>
        <translation> Select an account to view details. </translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source> No active accounts yet. </source>
        <translation> No active accounts yet. </translation>
    </message>
    <message>
        <source>Login: </source>
        <translation>Login: </translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>Server:</translation>
    </message>
    <message>
        <source>Website:</source>
        <translation>Website:</translation>
    </message>
    <message>
        <source>Email:</source>
        <translation>Email:</translation>
    </message>
    <message>
        <source>Phone:</source>
        <translation>Phone:</translation>
    </message>
    <message>
        <source>Connected to %1</source>
        <translation>Connected to %1</translation>
    </message>
</context>
<context>
    <name>qb::BrokerSearch</name>
    <message>
        <source>Select Broker</source>
        <translation>Select Broker</translation>
    </message>
    <message>
        <source>Choose a broker to connect your trading account. You can add multiple accounts from different brokers.</source>
        <translation>Choose a broker to connect your trading account. You can add multiple accounts from different brokers.</translation>
    </message>
    <message>
        <source>Search brokers (min 3 characters)</source>
        <translation>Search brokers (min 3 characters)</translation>
    </message>
    <message>
        <source>Search brokers</source>
        <translation>Search brokers</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>Clear search</translation>
    </message>
    <message>
        <source>Brokers found</source>
        <translation>Brokers found</translation>
    </message>
    <message>
        <source>No brokers found</source>
        <translation>No brokers found</translation>
    </message>
    <message>
        <source>Searching brokers...</source>
        <translation>Searching brokers...</translation>
    </message>
</context>
<context>
    <name>qb::ClientInstance</name>
    <message>
        <source>Orders</source>
        <translation>Orders</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
</context>
<context>
    <name>qb::ConnectModal</name>
    <message>
        <source>Conectar a nueva cuenta</source>
        <translation>Connect a new account</translation>
    </message>
</context>
<context>
    <name>qb::DemoForm</name>
    <message>
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Create Demo Account</source>
        <translation>Create Demo Account</translation>
    </message>
    <message>
        <source>Log in now</source>
        <translation>Log in now</translation>
    </message>
    <message>
        <source>Open another demo account</source>
        <translation>Open another demo account</translation>
    </message>
    <message>
        <source>Loading form data</source>
        <translation>Loading form data</translation>
    </message>
    <message>
        <source>Loading form data...</source>
        <translation>Loading form data...</translation>
    </message>
    <message>
        <source>❌ The demo trading groups could not be loaded</source>
        <translation>❌ The demo trading groups could not be loaded</translation>
    </message>
    <message>
        <source> Fill in the details below to create your demo trading account </source>
        <translation> Fill in the details below to create your demo trading account </translation>
    </message>
    <message>
        <source> Personal Information </source>
        <translation> Personal Information </translation>
    </message>
    <message>
        <source>First Name</source>
        <translation>First Name</translation>
    </message>
    <message>
        <source>Last Name</source>
        <translation>Last Name</translation>
    </message>
    <message>
        <source>Email Address</source>
        <translation>Email Address</translation>
    </message>
    <message>
        <source>Phone Number</source>
        <translation>Phone Number</translation>
    </message>
    <message>
        <source> Trading Configuration </source>
        <translation> Trading Configuration </translation>
    </message>
    <message>
        <source>Initial Deposit</source>
        <translation>Initial Deposit</translation>
    </message>
    <message>
        <source>Select leverage</source>
        <translation>Select leverage</translation>
    </message>
    <message>
        <source>Leverage</source>
        <translation>Leverage</translation>
    </message>
    <message>
        <source> Security </source>
        <translation> Security </translation>
    </message>
    <message>
        <source>Master Password</source>
        <translation>Master Password</translation>
    </message>
    <message>
        <source>Investor Password</source>
        <translation>Investor Password</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>Show password</translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation>Hide password</translation>
    </message>
    <message>
        <source> Account Type </source>
        <translation> Account Type </translation>
    </message>
    <message>
        <source>Trading Group</source>
        <translation>Trading Group</translation>
    </message>
    <message>
        <source>Select a group</source>
        <translation>Select a group</translation>
    </message>
    <message>
        <source>✅ Account created successfully</source>
        <translation>✅ Account created successfully</translation>
    </message>
    <message>
        <source>Log in with this number and the master password you chose. The account is in your accounts list.</source>
        <translation>Log in with this number and the master password you chose. The account is in your accounts list.</translation>
    </message>
    <message>
        <source>First name is required</source>
        <translation>First name is required</translation>
    </message>
    <message>
        <source>Last name is required</source>
        <translation>Last name is required</translation>
    </message>
    <message>
        <source>Invalid email</source>
        <translation>Invalid email</translation>
    </message>
    <message>
        <source>Master password must be at least 6 characters</source>
        <translation>Master password must be at least 6 characters</translation>
    </message>
    <message>
        <source>Investor password must be at least 6 characters</source>
        <translation>Investor password must be at least 6 characters</translation>
    </message>
    <message>
        <source>Group is required</source>
        <translation>Group is required</translation>
    </message>
    <message>
        <source>Invalid form</source>
        <translation>Invalid form</translation>
    </message>
    <message>
        <source>Account created successfully</source>
        <translation>Account created successfully</translation>
    </message>
    <message>
        <source>Login: </source>
        <translation>Login: </translation>
    </message>
    <message>
        <source>The account is no longer in your accounts list</source>
        <translation>The account is no longer in your accounts list</translation>
    </message>
</context>
<context>
    <name>qb::DetailBroker</name>
    <message>
        <source>Logo</source>
        <translation>Logo</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Select</translation>
    </message>
</context>
<context>
    <name>qb::DockManager</name>
    <message>
        <source>Divider between the upper and bottom panels</source>
        <translation>Divider between the upper and bottom panels</translation>
    </message>
    <message>
        <source>Divider between the side and main panels</source>
        <translation>Divider between the side and main panels</translation>
    </message>
</context>
<context>
    <name>qb::DynamicLayout</name>
    <message>
        <source>Charts stacked</source>
        <translation>Charts stacked</translation>
    </message>
    <message>
        <source>Charts side by side</source>
        <translation>Charts side by side</translation>
    </message>
    <message>
        <source>Chart divider</source>
        <translation>Chart divider</translation>
    </message>
</context>
<context>
    <name>qb::LayoutManager</name>
    <message>
        <source>Layout and theme menu</source>
        <translation>Layout and theme menu</translation>
    </message>
</context>
<context>
    <name>qb::LoginForm</name>
    <message>
        <source>Account Management</source>
        <translation>Account Management</translation>
    </message>
    <message>
        <source>Back to broker search</source>
        <translation>Back to broker search</translation>
    </message>
    <message>
        <source>Choose another broker</source>
        <translation>Choose another broker</translation>
    </message>
    <message>
        <source>Account credentials</source>
        <translation>Account credentials</translation>
    </message>
    <message>
        <source>Enter your trading account credentials provided by your broker.</source>
        <translation>Enter your trading account credentials provided by your broker.</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Enter your login ID</source>
        <translation>Enter your login ID</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>Show password</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Connect account</source>
        <translation>Connect account</translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation>Hide password</translation>
    </message>
    <message>
        <source>Invalid form data</source>
        <translation>Invalid form data</translation>
    </message>
    <message>
        <source>Broker server is required</source>
        <translation>Broker server is required</translation>
    </message>
</context>
<context>
    <name>qb::NotificationHost</name>
    <message>
        <source>Close notification</source>
        <translation>Close notification</translation>
    </message>
</context>
<context>
    <name>qb::PanelDivider</name>
    <message>
        <source>Left and Right arrow keys move it</source>
        <translation>Left and Right arrow keys move it</translation>
    </message>
    <message>
        <source>Up and Down arrow keys move it</source>
        <translation>Up and Down arrow keys move it</translation>
    </message>
</context>
<context>
    <name>qb::Shell</name>
    <message>
        <source>La versión %1 no confirmó su inicio tras la actualización: se restauró la versión anterior, que se usará desde el próximo inicio.</source>
        <translation>Version %1 did not confirm its start after the update: the previous version was restored and will be used from the next start.</translation>
    </message>
    <message>
        <source>Actualización deshecha</source>
        <translation>Update undone</translation>
    </message>
</context>
<context>
    <name>qb::SingleChart</name>
    <message>
        <source>Show orders and positions</source>
        <translation>Show orders and positions</translation>
    </message>
    <message>
        <source>Timeframe</source>
        <translation>Timeframe</translation>
    </message>
    <message>
        <source>Waiting for candle data</source>
        <translation>Waiting for candle data</translation>
    </message>
    <message>
        <source>Last bar: open %1, high %2, low %3, close %4</source>
        <translation>Last bar: open %1, high %2, low %3, close %4</translation>
    </message>
</context>
<context>
    <name>qb::Spinner</name>
    <message>
        <source>Loading</source>
        <translation>Loading</translation>
    </message>
</context>
<context>
    <name>qb::StartupLoader</name>
    <message>
        <source>Loading</source>
        <translation>Loading</translation>
    </message>
</context>
<context>
    <name>qb::SymbolListView</name>
    <message>
        <source>Show on chart</source>
        <translation>Show on chart</translation>
    </message>
</context>
<context>
    <name>qb::SystemMenu</name>
    <message>
        <source>Symbol Book</source>
        <translation>Symbol Book</translation>
    </message>
    <message>
        <source>Trade Terminal</source>
        <translation>Trade Terminal</translation>
    </message>
    <message>
        <source>Trade Positions</source>
        <translation>Trade Positions</translation>
    </message>
    <message>
        <source>Trade Orders</source>
        <translation>Trade Orders</translation>
    </message>
    <message>
        <source>Trade History</source>
        <translation>Trade History</translation>
    </message>
    <message>
        <source>The new language applies from the next start.</source>
        <translation>The new language applies from the next start.</translation>
    </message>
    <message>
        <source>Cuentas (%1)</source>
        <translation>Accounts (%1)</translation>
    </message>
    <message>
        <source>Cuentas</source>
        <translation>Accounts</translation>
    </message>
    <message>
        <source>Menú del Sistema</source>
        <translation>System Menu</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Logout</translation>
    </message>
    <message>
        <source>Acciones de cuentas</source>
        <translation>Account list actions</translation>
    </message>
    <message>
        <source>Conectar nueva cuenta</source>
        <translation>Connect a new account</translation>
    </message>
    <message>
        <source>Acciones de la cuenta</source>
        <translation>Account actions</translation>
    </message>
    <message>
        <source>Conectar</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Eliminar cuenta</source>
        <translation>Remove account</translation>
    </message>
    <message>
        <source>Conectar a nueva cuentas</source>
        <translation>Connect a new account</translation>
    </message>
    <message>
        <source>¿Eliminar la cuenta &quot;%1 - %2&quot;?</source>
        <translation>Remove the account &quot;%1 - %2&quot;?</translation>
    </message>
    <message>
        <source>🗑️ Cuenta eliminada</source>
        <translation>🗑️ Account removed</translation>
    </message>
    <message>
        <source>Sesion cerrada</source>
        <translation>Logged out</translation>
    </message>
    <message>
        <source>Language / Idioma</source>
        <translation>Language / Idioma</translation>
    </message>
</context>
<context>
    <name>qb::TabPanel</name>
    <message>
        <source>Tabs of the %1 panel</source>
        <translation>Tabs of the %1 panel</translation>
    </message>
    <message>
        <source>Unpin %1</source>
        <translation>Unpin %1</translation>
    </message>
    <message>
        <source>Desanclar</source>
        <translation>Unpin</translation>
    </message>
    <message>
        <source>Close %1</source>
        <translation>Close %1</translation>
    </message>
</context>
<context>
    <name>qb::WsStatus</name>
    <message>
        <source>Connection: %1</source>
        <translation>Connection: %1</translation>
    </message>
    <message>
        <source>Reconnect</source>
        <translation>Reconnect</translation>
    </message>
</context>
</TS>
