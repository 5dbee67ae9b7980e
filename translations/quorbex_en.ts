<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>qb::AccountSwitch</name>
    <message>
        <source>🔑 Conectado a cuenta %1</source>
        <translation>🔑 Connected to account %1</translation>
    </message>
</context>
<context>
    <name>qb::ActiveAccount</name>
    <message>
        <source>Account:</source>
        <translation>Account:</translation>
    </message>
    <message>
        <source>Account: %1</source>
        <translation>Account: %1</translation>
    </message>
</context>
<context>
    <name>qb::ApiErrors</name>
    <message>
        <source>Hubo un problema con el inicio de sesión</source>
        <translation>There was a problem logging in</translation>
    </message>
    <message>
        <source>Credenciales inválidas. Verifica tu usuario y contraseña</source>
        <translation>Invalid credentials. Check your login and password</translation>
    </message>
    <message>
        <source>Tu sesión ha expirado. Por favor, inicia sesión nuevamente</source>
        <translation>Your session has expired. Please log in again</translation>
    </message>
    <message>
        <source>No tienes permisos para realizar esta acción</source>
        <translation>You are not allowed to do this</translation>
    </message>
    <message>
        <source>Los datos proporcionados no son válidos</source>
        <translation>The data given is not valid</translation>
    </message>
    <message>
        <source>Hay campos obligatorios que no han sido completados</source>
        <translation>Some required fields are empty</translation>
    </message>
    <message>
        <source>El formato de los datos no es correcto</source>
        <translation>The data is not in the right format</translation>
    </message>
    <message>
        <source>Error interno del servidor. Intenta nuevamente más tarde</source>
        <translation>Internal server error. Try again later</translation>
    </message>
    <message>
        <source>El servicio no está disponible temporalmente</source>
        <translation>The service is temporarily unavailable</translation>
    </message>
    <message>
        <source>Error en la base de datos. Contacta al administrador</source>
        <translation>Database error. Contact the administrator</translation>
    </message>
    <message>
        <source>Error de conexión. Verifica tu conexión a internet</source>
        <translation>Connection error. Check your internet connection</translation>
    </message>
    <message>
        <source>La solicitud tardó demasiado tiempo. Intenta nuevamente</source>
        <translation>The request took too long. Try again</translation>
    </message>
    <message>
        <source>El grupo solicitado no existe</source>
        <translation>The requested group does not exist</translation>
    </message>
    <message>
        <source>Ya existe un grupo con ese nombre</source>
        <translation>A group with that name already exists</translation>
    </message>
    <message>
        <source>No tienes permisos suficientes para esta operación</source>
        <translation>You do not have enough rights for this operation</translation>
    </message>
    <message>
        <source>Solicitud incorrecta</source>
        <translation>Bad request</translation>
    </message>
    <message>
        <source>No autorizado</source>
        <translation>Unauthorised</translation>
    </message>
    <message>
        <source>Acceso prohibido</source>
        <translation>Access forbidden</translation>
    </message>
    <message>
        <source>Recurso no encontrado</source>
        <translation>Resource not found</translation>
    </message>
    <message>
        <source>Datos no procesables</source>
        <translation>Unprocessable data</translation>
    </message>
    <message>
        <source>Error interno del servidor</source>
        <translation>Internal server error</translation>
    </message>
    <message>
        <source>Error de gateway</source>
        <translation>Gateway error</translation>
    </message>
    <message>
        <source>Servicio no disponible</source>
        <translation>Service unavailable</translation>
    </message>
    <message>
        <source>Ha ocurrido un error inesperado</source>
        <translation>An unexpected error occurred</translation>
    </message>
    <message>
        <source>The server answered with a body that is not JSON</source>
        <translation>The server answered with a body that is not JSON</translation>
    </message>
    <message>
        <source>The REST client is not configured</source>
        <translation>The REST client is not configured</translation>
    </message>
    <message>
        <source>No endpoint given for the request</source>
        <translation>No endpoint given for the request</translation>
    </message>
    <message>
        <source>No broker selected: choose a broker before sending requests</source>
        <translation>No broker selected: choose a broker before sending requests</translation>
    </message>
    <message>
        <source>The service answered with a body that is not JSON</source>
        <translation>The service answered with a body that is not JSON</translation>
    </message>
    <message>
        <source>Invalid response format</source>
        <translation>Invalid response format</translation>
    </message>
</context>
<context>
    <name>qb::AppUpdate</name>
    <message>
        <source>Error al instalar la actualización</source>
        <translation>Error installing the update</translation>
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
    <name>qb::AuthStore</name>
    <message>
        <source>Your session has ended. Log in again to continue.</source>
        <translation>Your session has ended. Log in again to continue.</translation>
    </message>
    <message>
        <source>Session ended</source>
        <translation>Session ended</translation>
    </message>
</context>
<context>
    <name>qb::AutoLogin</name>
    <message>
        <source>Login failed</source>
        <translation>Login failed</translation>
    </message>
</context>
<context>
    <name>qb::BlockedScreen</name>
    <message>
        <source>Versión no soportada</source>
        <translation>Unsupported version</translation>
    </message>
    <message>
        <source>La versión %1 está bloqueada.</source>
        <translation>Version %1 is blocked.</translation>
    </message>
    <message>
        <source>Esta versión de la aplicación ya no es compatible y no puede continuar ejecutándose.</source>
        <translation>This version of the application is no longer supported and cannot keep running.</translation>
    </message>
    <message>
        <source>Versión actual:</source>
        <translation>Current version:</translation>
    </message>
    <message>
        <source>Versión mínima:</source>
        <translation>Minimum version:</translation>
    </message>
    <message>
        <source>Versión requerida:</source>
        <translation>Required version:</translation>
    </message>
    <message>
        <source>Por favor, descarga e instala la última versión desde nuestra página web.</source>
        <translation>Please download and install the latest version from our website.</translation>
    </message>
    <message>
        <source>⬇ Descargar nueva versión</source>
        <translation>⬇ Download new version</translation>
    </message>
    <message>
        <source>Descargar nueva versión</source>
        <translation>Download new version</translation>
    </message>
    <message>
        <source>La aplicación se cerrará automáticamente después de la descarga.</source>
        <translation>The application will close by itself after the download.</translation>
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
    <name>qb::BrokerStore</name>
    <message>
        <source>An error occurred while searching brokers.</source>
        <translation>An error occurred while searching brokers.</translation>
    </message>
</context>
<context>
    <name>qb::CancelOrderDialog</name>
    <message>
        <source>Cancel Order</source>
        <translation>Cancel Order</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel this order?</source>
        <translation>Are you sure you want to cancel this order?</translation>
    </message>
    <message>
        <source>Order ID:</source>
        <translation>Order ID:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>Side:</source>
        <translation>Side:</translation>
    </message>
    <message>
        <source>Volume:</source>
        <translation>Volume:</translation>
    </message>
    <message>
        <source>Limit Price:</source>
        <translation>Limit Price:</translation>
    </message>
    <message>
        <source>Stop Price:</source>
        <translation>Stop Price:</translation>
    </message>
    <message>
        <source>⚠️ This action cannot be undone.</source>
        <translation>⚠️ This action cannot be undone.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Cancelling…</source>
        <translation>Cancelling…</translation>
    </message>
</context>
<context>
    <name>qb::ChartIndicators</name>
    <message>
        <source>SMA (20)</source>
        <translation>SMA (20)</translation>
    </message>
    <message>
        <source>Media Móvil Simple</source>
        <translation>Simple Moving Average</translation>
    </message>
    <message>
        <source>SMA (50)</source>
        <translation>SMA (50)</translation>
    </message>
    <message>
        <source>EMA (12)</source>
        <translation>EMA (12)</translation>
    </message>
    <message>
        <source>Media Móvil Exponencial</source>
        <translation>Exponential Moving Average</translation>
    </message>
    <message>
        <source>WMA (20)</source>
        <translation>WMA (20)</translation>
    </message>
    <message>
        <source>Media Móvil Ponderada</source>
        <translation>Weighted Moving Average</translation>
    </message>
    <message>
        <source>Bollinger Bands</source>
        <translation>Bollinger Bands</translation>
    </message>
    <message>
        <source>Bandas de Bollinger</source>
        <translation>Bollinger Bands</translation>
    </message>
    <message>
        <source>RSI (14)</source>
        <translation>RSI (14)</translation>
    </message>
    <message>
        <source>Índice de Fuerza Relativa</source>
        <translation>Relative Strength Index</translation>
    </message>
    <message>
        <source>MACD</source>
        <translation>MACD</translation>
    </message>
    <message>
        <source>Convergencia/Divergencia</source>
        <translation>Moving Average Convergence/Divergence</translation>
    </message>
    <message>
        <source>Stochastic</source>
        <translation>Stochastic</translation>
    </message>
    <message>
        <source>Oscilador Estocástico</source>
        <translation>Stochastic Oscillator</translation>
    </message>
    <message>
        <source>ATR (14)</source>
        <translation>ATR (14)</translation>
    </message>
    <message>
        <source>Rango Verdadero Promedio</source>
        <translation>Average True Range</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Volumen de Trading</source>
        <translation>Trading Volume</translation>
    </message>
    <message>
        <source>OBV</source>
        <translation>OBV</translation>
    </message>
    <message>
        <source>On-Balance Volume</source>
        <translation>On-Balance Volume</translation>
    </message>
    <message>
        <source>BB upper</source>
        <translation>BB upper</translation>
    </message>
    <message>
        <source>BB middle</source>
        <translation>BB middle</translation>
    </message>
    <message>
        <source>BB lower</source>
        <translation>BB lower</translation>
    </message>
    <message>
        <source>Signal</source>
        <translation>Signal</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation>Histogram</translation>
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
    <message>
        <source>Cargando layout...</source>
        <translation>Loading layout...</translation>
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
    <message>
        <source>1 gráfico</source>
        <translation>1 chart</translation>
    </message>
    <message>
        <source>2 gráficos (vertical)</source>
        <translation>2 charts (stacked)</translation>
    </message>
    <message>
        <source>2 gráficos (horizontal)</source>
        <translation>2 charts (side by side)</translation>
    </message>
    <message>
        <source>3 gráficos</source>
        <translation>3 charts</translation>
    </message>
    <message>
        <source>4 gráficos (grid 2x2)</source>
        <translation>4 charts (2×2 grid)</translation>
    </message>
</context>
<context>
    <name>qb::EditSlTpDialog</name>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Edit Stop Loss / Take Profit</source>
        <translation>Edit Stop Loss / Take Profit</translation>
    </message>
    <message>
        <source>Ticket: %1</source>
        <translation>Ticket: %1</translation>
    </message>
    <message>
        <source>Entry: %1</source>
        <translation>Entry: %1</translation>
    </message>
    <message>
        <source>Current: %1</source>
        <translation>Current: %1</translation>
    </message>
    <message>
        <source>Not set</source>
        <translation>Not set</translation>
    </message>
    <message>
        <source>Stop Loss</source>
        <translation>Stop Loss</translation>
    </message>
    <message>
        <source>Enter Stop Loss price</source>
        <translation>Enter Stop Loss price</translation>
    </message>
    <message>
        <source>Take Profit</source>
        <translation>Take Profit</translation>
    </message>
    <message>
        <source>Enter Take Profit price</source>
        <translation>Enter Take Profit price</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a valid price</source>
        <translation>%1: &quot;%2&quot; is not a valid price</translation>
    </message>
    <message>
        <source>Updating…</source>
        <translation>Updating…</translation>
    </message>
</context>
<context>
    <name>qb::FloatingWindow</name>
    <message>
        <source> ↩ Regresar </source>
        <translation> ↩ Back </translation>
    </message>
    <message>
        <source>Volver al panel principal</source>
        <translation>Back to the main window</translation>
    </message>
    <message>
        <source>Regresar</source>
        <translation>Back</translation>
    </message>
</context>
<context>
    <name>qb::ForcedUpdateModal</name>
    <message>
        <source>⬇ Actualizar ahora</source>
        <translation>⬇ Update now</translation>
    </message>
    <message>
        <source>Actualización requerida</source>
        <translation>Update required</translation>
    </message>
    <message>
        <source>Actualización obligatoria</source>
        <translation>Mandatory update</translation>
    </message>
    <message>
        <source>Tu versión ya no es compatible</source>
        <translation>Your version is no longer supported</translation>
    </message>
    <message>
        <source>Versión actual:</source>
        <translation>Current version:</translation>
    </message>
    <message>
        <source>Versión requerida:</source>
        <translation>Required version:</translation>
    </message>
    <message>
        <source>Debes actualizar la aplicación para poder continuar usándola. La actualización se instalará automáticamente.</source>
        <translation>You must update the application to keep using it. The update installs by itself.</translation>
    </message>
    <message>
        <source>Actualizar ahora</source>
        <translation>Update now</translation>
    </message>
</context>
<context>
    <name>qb::HistoryModel</name>
    <message>
        <source>Ticket</source>
        <translation>Ticket</translation>
    </message>
    <message>
        <source>Symbol</source>
        <translation>Symbol</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Entry Price</source>
        <translation>Entry Price</translation>
    </message>
    <message>
        <source>Exit Price</source>
        <translation>Exit Price</translation>
    </message>
    <message>
        <source>SL</source>
        <translation>SL</translation>
    </message>
    <message>
        <source>TP</source>
        <translation>TP</translation>
    </message>
    <message>
        <source>Opened</source>
        <translation>Opened</translation>
    </message>
    <message>
        <source>Closed</source>
        <translation>Closed</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>Swap</source>
        <translation>Swap</translation>
    </message>
    <message>
        <source>Commission</source>
        <translation>Commission</translation>
    </message>
    <message>
        <source>Profit</source>
        <translation>Profit</translation>
    </message>
</context>
<context>
    <name>qb::HistoryPanel</name>
    <message>
        <source>Opened Date</source>
        <translation>Opened Date</translation>
    </message>
    <message>
        <source>Closed Date</source>
        <translation>Closed Date</translation>
    </message>
    <message>
        <source>Symbol</source>
        <translation>Symbol</translation>
    </message>
    <message>
        <source>Ticket</source>
        <translation>Ticket</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Profit</source>
        <translation>Profit</translation>
    </message>
    <message>
        <source>Total Trades:</source>
        <translation>Total Trades:</translation>
    </message>
    <message>
        <source>Page:</source>
        <translation>Page:</translation>
    </message>
    <message>
        <source>Page Fees:</source>
        <translation>Page Fees:</translation>
    </message>
    <message>
        <source>Page Swap:</source>
        <translation>Page Swap:</translation>
    </message>
    <message>
        <source>Page Volume:</source>
        <translation>Page Volume:</translation>
    </message>
    <message>
        <source>Page P&amp;L:</source>
        <translation>Page P&amp;L:</translation>
    </message>
    <message>
        <source>MMM d, yyyy</source>
        <translation>MMM d, yyyy</translation>
    </message>
    <message>
        <source>⏳ Loading History</source>
        <translation>⏳ Loading History</translation>
    </message>
    <message>
        <source>Fetching closed positions...</source>
        <translation>Fetching closed positions...</translation>
    </message>
    <message>
        <source>Closed positions</source>
        <translation>Closed positions</translation>
    </message>
    <message>
        <source>Show on Chart</source>
        <translation>Show on Chart</translation>
    </message>
    <message>
        <source>Position #%1 - Feature coming soon</source>
        <translation>Position #%1 - Feature coming soon</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation>Filters</translation>
    </message>
    <message>
        <source>Hide Filters</source>
        <translation>Hide Filters</translation>
    </message>
    <message>
        <source>Reset all filters</source>
        <translation>Reset all filters</translation>
    </message>
    <message>
        <source>Start date</source>
        <translation>Start date</translation>
    </message>
    <message>
        <source>End date</source>
        <translation>End date</translation>
    </message>
    <message>
        <source>From Date</source>
        <translation>From Date</translation>
    </message>
    <message>
        <source>To Date</source>
        <translation>To Date</translation>
    </message>
    <message>
        <source>Sort By</source>
        <translation>Sort By</translation>
    </message>
    <message>
        <source>Per Page</source>
        <translation>Per Page</translation>
    </message>
    <message>
        <source>Rows per page:</source>
        <translation>Rows per page:</translation>
    </message>
    <message>
        <source>Rows per page</source>
        <translation>Rows per page</translation>
    </message>
    <message>
        <source>Failed to load history</source>
        <translation>Failed to load history</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>All Symbols</source>
        <translation>All Symbols</translation>
    </message>
    <message>
        <source>Ascending</source>
        <translation>Ascending</translation>
    </message>
    <message>
        <source>Descending</source>
        <translation>Descending</translation>
    </message>
    <message>
        <source>Remove filter %1</source>
        <translation>Remove filter %1</translation>
    </message>
    <message>
        <source>Symbol #%1</source>
        <translation>Symbol #%1</translation>
    </message>
    <message>
        <source>From: %1</source>
        <translation>From: %1</translation>
    </message>
    <message>
        <source>To: %1</source>
        <translation>To: %1</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <source>No closed positions found</source>
        <translation>No closed positions found</translation>
    </message>
    <message>
        <source>%1 trades</source>
        <translation>%1 trades</translation>
    </message>
    <message>
        <source>First page</source>
        <translation>First page</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>Page %1</source>
        <translation>Page %1</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>Last page</source>
        <translation>Last page</translation>
    </message>
    <message>
        <source>Showing %1 to %2 of %3 entries</source>
        <translation>Showing %1 to %2 of %3 entries</translation>
    </message>
</context>
<context>
    <name>qb::IndicatorList</name>
    <message>
        <source>Limpiar todo</source>
        <translation>Clear all</translation>
    </message>
    <message>
        <source>Indicadores</source>
        <translation>Indicators</translation>
    </message>
    <message>
        <source>En el gráfico</source>
        <translation>On the chart</translation>
    </message>
    <message>
        <source>Panel separado</source>
        <translation>Separate pane</translation>
    </message>
    <message>
        <source>%1 activos</source>
        <translation>%1 active</translation>
    </message>
</context>
<context>
    <name>qb::JournalModel</name>
    <message>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>Symbol</source>
        <translation>Symbol</translation>
    </message>
    <message>
        <source>Side/Type</source>
        <translation>Side/Type</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Price</source>
        <translation>Price</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>SL/TP change</source>
        <translation>SL/TP change</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>Modify</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Connection</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Refused</source>
        <translation>Refused</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>Already gone</source>
        <translation>Already gone</translation>
    </message>
    <message>
        <source>Dropped</source>
        <translation>Dropped</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>Reconnecting</source>
        <translation>Reconnecting</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>Synchronised</source>
        <translation>Synchronised</translation>
    </message>
</context>
<context>
    <name>qb::JournalPanel</name>
    <message>
        <source>No trading activity in this session yet</source>
        <translation>No trading activity in this session yet</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Trading journal</source>
        <translation>Trading journal</translation>
    </message>
    <message>
        <source>Entries:</source>
        <translation>Entries:</translation>
    </message>
    <message>
        <source>Copy the selected rows, or the whole journal, as tab-separated text</source>
        <translation>Copy the selected rows, or the whole journal, as tab-separated text</translation>
    </message>
    <message>
        <source>Remove every entry of this session&apos;s journal</source>
        <translation>Remove every entry of this session&apos;s journal</translation>
    </message>
    <message>
        <source>Rows copied to the clipboard: %1</source>
        <translation>Rows copied to the clipboard: %1</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>Copied</translation>
    </message>
</context>
<context>
    <name>qb::Keycaps</name>
    <message>
        <source>⌨ Atajos</source>
        <translation>⌨ Shortcuts</translation>
    </message>
    <message>
        <source>Atajos</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>Atajos de Teclado (%1)</source>
        <translation>Keyboard shortcuts (%1)</translation>
    </message>
    <message>
        <source>Atajos de Teclado</source>
        <translation>Keyboard shortcuts</translation>
    </message>
    <message>
        <source>⌨️ Atajos de Teclado </source>
        <translation>⌨️ Keyboard shortcuts </translation>
    </message>
    <message>
        <source>Cerrar</source>
        <translation>Close</translation>
    </message>
    <message>
        <source> 📦 Widgets </source>
        <translation> 📦 Panels </translation>
    </message>
    <message>
        <source> 🎨 Layouts </source>
        <translation> 🎨 Layouts </translation>
    </message>
    <message>
        <source> 🧭 Navegación </source>
        <translation> 🧭 Navigation </translation>
    </message>
    <message>
        <source> ⚙️ General </source>
        <translation> ⚙️ General </translation>
    </message>
    <message>
        <source> 💡 Tip: Presiona %1 en cualquier momento para ver esta ayuda </source>
        <translation> 💡 Tip: press %1 at any time to see this help </translation>
    </message>
</context>
<context>
    <name>qb::Layout</name>
    <message>
        <source>Default Layout</source>
        <translation>Default Layout</translation>
    </message>
    <message>
        <source>Menú del Sistema</source>
        <translation>System Menu</translation>
    </message>
    <message>
        <source>Symbol Book</source>
        <translation>Symbol Book</translation>
    </message>
    <message>
        <source>Trade</source>
        <translation>Trade</translation>
    </message>
    <message>
        <source>Positions</source>
        <translation>Positions</translation>
    </message>
    <message>
        <source>Orders</source>
        <translation>Orders</translation>
    </message>
    <message>
        <source>History</source>
        <translation>History</translation>
    </message>
    <message>
        <source>Market Watch</source>
        <translation>Market Watch</translation>
    </message>
    <message>
        <source>Symbol Selector</source>
        <translation>Symbol Selector</translation>
    </message>
    <message>
        <source>Navigator</source>
        <translation>Navigator</translation>
    </message>
    <message>
        <source>Data Window</source>
        <translation>Data Window</translation>
    </message>
    <message>
        <source>Trading Group</source>
        <translation>Trading Group</translation>
    </message>
    <message>
        <source>Symbols</source>
        <translation>Symbols</translation>
    </message>
    <message>
        <source>DOM Panel</source>
        <translation>DOM Panel</translation>
    </message>
    <message>
        <source>Trade Terminal</source>
        <translation>Trade Terminal</translation>
    </message>
    <message>
        <source>Trading Journal</source>
        <translation>Trading Journal</translation>
    </message>
    <message>
        <source>Trade History</source>
        <translation>Trade History</translation>
    </message>
    <message>
        <source>Chart</source>
        <translation>Chart</translation>
    </message>
    <message>
        <source>Multi-Chart Panel</source>
        <translation>Multi-Chart Panel</translation>
    </message>
    <message>
        <source>Price Ticker</source>
        <translation>Price Ticker</translation>
    </message>
    <message>
        <source>Groups</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>Cuentas</source>
        <translation>Accounts</translation>
    </message>
    <message>
        <source>Countries</source>
        <translation>Countries</translation>
    </message>
    <message>
        <source>Audit Logs</source>
        <translation>Audit Logs</translation>
    </message>
    <message>
        <source>Group Details</source>
        <translation>Group Details</translation>
    </message>
    <message>
        <source>Roles and Permisions</source>
        <translation>Roles and Permissions</translation>
    </message>
    <message>
        <source>Candles</source>
        <translation>Candles</translation>
    </message>
    <message>
        <source>Position Totals</source>
        <translation>Position Totals</translation>
    </message>
    <message>
        <source>Push Notification</source>
        <translation>Push Notification</translation>
    </message>
</context>
<context>
    <name>qb::LayoutManager</name>
    <message>
        <source>Layout and theme menu</source>
        <translation>Layout and theme menu</translation>
    </message>
    <message>
        <source>Layout</source>
        <translation>Layout</translation>
    </message>
    <message>
        <source>🎨 Temas</source>
        <translation>🎨 Themes</translation>
    </message>
    <message>
        <source>Auto-detectar tema del sistema</source>
        <translation>Follow the system theme</translation>
    </message>
    <message>
        <source>Trading</source>
        <translation>Trading</translation>
    </message>
    <message>
        <source>Confirm before closing a position</source>
        <translation>Confirm before closing a position</translation>
    </message>
    <message>
        <source>Guardar Layout</source>
        <translation>Save Layout</translation>
    </message>
    <message>
        <source>Layouts Guardados</source>
        <translation>Saved Layouts</translation>
    </message>
    <message>
        <source>Sin layouts guardados</source>
        <translation>No saved layouts</translation>
    </message>
    <message>
        <source>Layout por Defecto</source>
        <translation>Default Layout</translation>
    </message>
    <message>
        <source>Reset Completo</source>
        <translation>Full Reset</translation>
    </message>
    <message>
        <source>Nombre del layout...</source>
        <translation>Layout name...</translation>
    </message>
    <message>
        <source>Nombre del layout</source>
        <translation>Layout name</translation>
    </message>
    <message>
        <source> Cancelar </source>
        <translation> Cancel </translation>
    </message>
    <message>
        <source> Guardar </source>
        <translation> Save </translation>
    </message>
</context>
<context>
    <name>qb::LocalStorage</name>
    <message>
        <source>Could not read saved settings: %1. Defaults are shown for now and your saved settings are left as they are.</source>
        <translation>Could not read saved settings: %1. Defaults are shown for now and your saved settings are left as they are.</translation>
    </message>
    <message>
        <source>Could not save settings: %1</source>
        <translation>Could not save settings: %1</translation>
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
    <name>qb::ModifyOrderDialog</name>
    <message>
        <source>💡 Changes will be applied immediately</source>
        <translation>💡 Changes will be applied immediately</translation>
    </message>
    <message>
        <source>Save Changes</source>
        <translation>Save Changes</translation>
    </message>
    <message>
        <source>Modify Order</source>
        <translation>Modify Order</translation>
    </message>
    <message>
        <source>Order #%1</source>
        <translation>Order #%1</translation>
    </message>
    <message>
        <source>Current Bid</source>
        <translation>Current Bid</translation>
    </message>
    <message>
        <source>Current Ask</source>
        <translation>Current Ask</translation>
    </message>
    <message>
        <source>Limit Price</source>
        <translation>Limit Price</translation>
    </message>
    <message>
        <source>Stop Price</source>
        <translation>Stop Price</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>%1 down</source>
        <translation>%1 down</translation>
    </message>
    <message>
        <source>%1 up</source>
        <translation>%1 up</translation>
    </message>
    <message>
        <source>Enter limit price</source>
        <translation>Enter limit price</translation>
    </message>
    <message>
        <source>Enter stop price</source>
        <translation>Enter stop price</translation>
    </message>
    <message>
        <source>Current: %1</source>
        <translation>Current: %1</translation>
    </message>
    <message>
        <source>Saving…</source>
        <translation>Saving…</translation>
    </message>
    <message>
        <source>Invalid price format</source>
        <translation>Invalid price format</translation>
    </message>
    <message>
        <source>Limit price must be below current Ask (%1)</source>
        <translation>Limit price must be below current Ask (%1)</translation>
    </message>
    <message>
        <source>Limit price must be above current Bid (%1)</source>
        <translation>Limit price must be above current Bid (%1)</translation>
    </message>
    <message>
        <source>Stop price must be above current Ask (%1)</source>
        <translation>Stop price must be above current Ask (%1)</translation>
    </message>
    <message>
        <source>Stop price must be below current Bid (%1)</source>
        <translation>Stop price must be below current Bid (%1)</translation>
    </message>
</context>
<context>
    <name>qb::MultiChartPanel</name>
    <message>
        <source>Agrega gráficos</source>
        <translation>Add charts</translation>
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
    <name>qb::NotificationService</name>
    <message>
        <source>Success</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Warn</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Validation errors</source>
        <translation>Validation errors</translation>
    </message>
    <message>
        <source>Errors</source>
        <translation>Errors</translation>
    </message>
    <message>
        <source>An unexpected error occurred.</source>
        <translation>An unexpected error occurred.</translation>
    </message>
    <message>
        <source>Do you want to continue?</source>
        <translation>Do you want to continue?</translation>
    </message>
    <message>
        <source>Confirmation required</source>
        <translation>Confirmation required</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Accept</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>qb::OneClickTrading</name>
    <message>
        <source>MKT</source>
        <translation>MKT</translation>
    </message>
    <message>
        <source>Market Order - Executes immediately at current market price</source>
        <translation>Market Order - Executes immediately at current market price</translation>
    </message>
    <message>
        <source>LMT</source>
        <translation>LMT</translation>
    </message>
    <message>
        <source>Limit Order - Executes only at specified price or better</source>
        <translation>Limit Order - Executes only at specified price or better</translation>
    </message>
    <message>
        <source>STP</source>
        <translation>STP</translation>
    </message>
    <message>
        <source>Stop Order - Triggers when price reaches stop level</source>
        <translation>Stop Order - Triggers when price reaches stop level</translation>
    </message>
    <message>
        <source>S/L</source>
        <translation>S/L</translation>
    </message>
    <message>
        <source>Stop Limit - Triggers at stop price, executes at limit price</source>
        <translation>Stop Limit - Triggers at stop price, executes at limit price</translation>
    </message>
    <message>
        <source>One-click trading</source>
        <translation>One-click trading</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>⏸ Price not live</source>
        <translation>⏸ Price not live</translation>
    </message>
    <message>
        <source>Limit Price</source>
        <translation>Limit Price</translation>
    </message>
    <message>
        <source>Enter the limit price for your order</source>
        <translation>Enter the limit price for your order</translation>
    </message>
    <message>
        <source>Stop Price</source>
        <translation>Stop Price</translation>
    </message>
    <message>
        <source>Enter the stop price to trigger your order</source>
        <translation>Enter the stop price to trigger your order</translation>
    </message>
    <message>
        <source>Set volume to %1 lots</source>
        <translation>Set volume to %1 lots</translation>
    </message>
    <message>
        <source>SELL</source>
        <translation>SELL</translation>
    </message>
    <message>
        <source>SELL %1</source>
        <translation>SELL %1</translation>
    </message>
    <message>
        <source>BUY</source>
        <translation>BUY</translation>
    </message>
    <message>
        <source>BUY %1</source>
        <translation>BUY %1</translation>
    </message>
    <message>
        <source>Sell %1 at %2</source>
        <translation>Sell %1 at %2</translation>
    </message>
    <message>
        <source>Buy %1 at %2</source>
        <translation>Buy %1 at %2</translation>
    </message>
</context>
<context>
    <name>qb::OptionalUpdateModal</name>
    <message>
        <source>⬇ Actualizar ahora</source>
        <translation>⬇ Update now</translation>
    </message>
    <message>
        <source>Recordar luego</source>
        <translation>Remind me later</translation>
    </message>
    <message>
        <source>Nueva versión disponible</source>
        <translation>New version available</translation>
    </message>
    <message>
        <source>Cerrar</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Versión %1 disponible</source>
        <translation>Version %1 available</translation>
    </message>
    <message>
        <source>Versión actual: %1</source>
        <translation>Current version: %1</translation>
    </message>
    <message>
        <source>Se ha publicado una nueva versión de la aplicación. Puedes actualizar ahora o recordarlo más tarde.</source>
        <translation>A new version of the application has been published. You can update now or be reminded later.</translation>
    </message>
    <message>
        <source>Actualizar ahora</source>
        <translation>Update now</translation>
    </message>
</context>
<context>
    <name>qb::OrderOutcomes</name>
    <message>
        <source>close of position #%1</source>
        <translation>close of position #%1</translation>
    </message>
    <message>
        <source>cancel of order #%1</source>
        <translation>cancel of order #%1</translation>
    </message>
    <message>
        <source>change of order #%1</source>
        <translation>change of order #%1</translation>
    </message>
    <message>
        <source>SL/TP of position #%1</source>
        <translation>SL/TP of position #%1</translation>
    </message>
    <message>
        <source>Sent — outcome unknown, checking…</source>
        <translation>Sent — outcome unknown, checking…</translation>
    </message>
</context>
<context>
    <name>qb::OrderStore</name>
    <message>
        <source>The server&apos;s answer has no list of orders</source>
        <translation>The server&apos;s answer has no list of orders</translation>
    </message>
    <message>
        <source>The server&apos;s answer has no list of positions</source>
        <translation>The server&apos;s answer has no list of positions</translation>
    </message>
</context>
<context>
    <name>qb::OrderTicket</name>
    <message>
        <source>Bid</source>
        <translation>Bid</translation>
    </message>
    <message>
        <source>Ask</source>
        <translation>Ask</translation>
    </message>
    <message>
        <source>Order Type:</source>
        <translation>Order Type:</translation>
    </message>
    <message>
        <source>%1 down</source>
        <translation>%1 down</translation>
    </message>
    <message>
        <source>%1 up</source>
        <translation>%1 up</translation>
    </message>
    <message>
        <source>Volume:</source>
        <translation>Volume:</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Limit Price:</source>
        <translation>Limit Price:</translation>
    </message>
    <message>
        <source>Limit Price</source>
        <translation>Limit Price</translation>
    </message>
    <message>
        <source>Stop Price:</source>
        <translation>Stop Price:</translation>
    </message>
    <message>
        <source>Stop Price</source>
        <translation>Stop Price</translation>
    </message>
    <message>
        <source>Stop Loss:</source>
        <translation>Stop Loss:</translation>
    </message>
    <message>
        <source>Stop Loss</source>
        <translation>Stop Loss</translation>
    </message>
    <message>
        <source>Take Profit:</source>
        <translation>Take Profit:</translation>
    </message>
    <message>
        <source>Take Profit</source>
        <translation>Take Profit</translation>
    </message>
    <message>
        <source>No symbol selected</source>
        <translation>No symbol selected</translation>
    </message>
    <message>
        <source>Chart #%1</source>
        <translation>Chart #%1</translation>
    </message>
    <message>
        <source>lots</source>
        <translation>lots</translation>
    </message>
    <message>
        <source>⏸ Price not live: waiting for the next tick</source>
        <translation>⏸ Price not live: waiting for the next tick</translation>
    </message>
    <message>
        <source>⏸ Price not live: connection lost</source>
        <translation>⏸ Price not live: connection lost</translation>
    </message>
    <message>
        <source>SELL</source>
        <translation>SELL</translation>
    </message>
    <message>
        <source>BUY</source>
        <translation>BUY</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a price or a volume</source>
        <translation>&quot;%1&quot; is not a price or a volume</translation>
    </message>
    <message>
        <source>Enter a volume</source>
        <translation>Enter a volume</translation>
    </message>
    <message>
        <source>Order Failed</source>
        <translation>Order Failed</translation>
    </message>
</context>
<context>
    <name>qb::OrderTypes</name>
    <message>
        <source>BUY MARKET</source>
        <translation>BUY MARKET</translation>
    </message>
    <message>
        <source>BUY LIMIT</source>
        <translation>BUY LIMIT</translation>
    </message>
    <message>
        <source>BUY STOP</source>
        <translation>BUY STOP</translation>
    </message>
    <message>
        <source>BUY STOP LIMIT</source>
        <translation>BUY STOP LIMIT</translation>
    </message>
    <message>
        <source>BUY UNKNOWN</source>
        <translation>BUY UNKNOWN</translation>
    </message>
    <message>
        <source>SELL MARKET</source>
        <translation>SELL MARKET</translation>
    </message>
    <message>
        <source>SELL LIMIT</source>
        <translation>SELL LIMIT</translation>
    </message>
    <message>
        <source>SELL STOP</source>
        <translation>SELL STOP</translation>
    </message>
    <message>
        <source>SELL STOP LIMIT</source>
        <translation>SELL STOP LIMIT</translation>
    </message>
    <message>
        <source>SELL UNKNOWN</source>
        <translation>SELL UNKNOWN</translation>
    </message>
    <message>
        <source>BUY</source>
        <translation>BUY</translation>
    </message>
    <message>
        <source>SELL</source>
        <translation>SELL</translation>
    </message>
    <message>
        <source>Market</source>
        <translation>Market</translation>
    </message>
    <message>
        <source>Limit</source>
        <translation>Limit</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Stop Limit</source>
        <translation>Stop Limit</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
</context>
<context>
    <name>qb::OrdersModel</name>
    <message>
        <source>Symbol</source>
        <translation>Symbol</translation>
    </message>
    <message>
        <source>Order ID</source>
        <translation>Order ID</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Created</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Side</source>
        <translation>Side</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Limit Price</source>
        <translation>Limit Price</translation>
    </message>
    <message>
        <source>Stop Price</source>
        <translation>Stop Price</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Pending</source>
        <translation>Pending</translation>
    </message>
    <message>
        <source>Modify or cancel</source>
        <translation>Modify or cancel</translation>
    </message>
</context>
<context>
    <name>qb::OrdersPanel</name>
    <message>
        <source>Total Orders:</source>
        <translation>Total Orders:</translation>
    </message>
    <message>
        <source>Buy Orders:</source>
        <translation>Buy Orders:</translation>
    </message>
    <message>
        <source>Sell Orders:</source>
        <translation>Sell Orders:</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Pending orders</source>
        <translation>Pending orders</translation>
    </message>
    <message>
        <source>Refresh Orders</source>
        <translation>Refresh Orders</translation>
    </message>
    <message>
        <source>User not authenticated</source>
        <translation>User not authenticated</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>%1 orders loaded</source>
        <translation>%1 orders loaded</translation>
    </message>
    <message>
        <source>Refreshed</source>
        <translation>Refreshed</translation>
    </message>
    <message>
        <source>Failed to load orders</source>
        <translation>Failed to load orders</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>⏳ Loading Orders</source>
        <translation>⏳ Loading Orders</translation>
    </message>
    <message>
        <source>Fetching pending orders...</source>
        <translation>Fetching pending orders...</translation>
    </message>
    <message>
        <source>❌ Error</source>
        <translation>❌ Error</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <source>No pending orders</source>
        <translation>No pending orders</translation>
    </message>
    <message>
        <source>Your pending orders will appear here</source>
        <translation>Your pending orders will appear here</translation>
    </message>
    <message>
        <source>Refreshing…</source>
        <translation>Refreshing…</translation>
    </message>
    <message>
        <source>Modify Order</source>
        <translation>Modify Order</translation>
    </message>
    <message>
        <source>Modify Order #%1</source>
        <translation>Modify Order #%1</translation>
    </message>
    <message>
        <source>Cancel Order</source>
        <translation>Cancel Order</translation>
    </message>
    <message>
        <source>Cancel Order #%1</source>
        <translation>Cancel Order #%1</translation>
    </message>
    <message>
        <source>🔄 Synchronising…</source>
        <translation>🔄 Synchronising…</translation>
    </message>
    <message>
        <source>Catching up with the server after the reconnection</source>
        <translation>Catching up with the server after the reconnection</translation>
    </message>
</context>
<context>
    <name>qb::PanelCatalog</name>
    <message>
        <source>Component &quot;%1&quot; not found in catalog</source>
        <translation>Component &quot;%1&quot; not found in catalog</translation>
    </message>
    <message>
        <source> Available: %1</source>
        <translation> Available: %1</translation>
    </message>
    <message>
        <source>Coming soon to this workspace.</source>
        <translation>Coming soon to this workspace.</translation>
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
    <name>qb::PositionsModel</name>
    <message>
        <source>Symbol</source>
        <translation>Symbol</translation>
    </message>
    <message>
        <source>Ticket</source>
        <translation>Ticket</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Entry Price</source>
        <translation>Entry Price</translation>
    </message>
    <message>
        <source>Current Price</source>
        <translation>Current Price</translation>
    </message>
    <message>
        <source>SL</source>
        <translation>SL</translation>
    </message>
    <message>
        <source>TP</source>
        <translation>TP</translation>
    </message>
    <message>
        <source>Swap</source>
        <translation>Swap</translation>
    </message>
    <message>
        <source>Commission</source>
        <translation>Commission</translation>
    </message>
    <message>
        <source>Profit</source>
        <translation>Profit</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Close Position</source>
        <translation>Close Position</translation>
    </message>
    <message>
        <source>Closing…</source>
        <translation>Closing…</translation>
    </message>
</context>
<context>
    <name>qb::PositionsPanel</name>
    <message>
        <source>Balance:</source>
        <translation>Balance:</translation>
    </message>
    <message>
        <source>Equity:</source>
        <translation>Equity:</translation>
    </message>
    <message>
        <source>Margin:</source>
        <translation>Margin:</translation>
    </message>
    <message>
        <source>Free Margin:</source>
        <translation>Free Margin:</translation>
    </message>
    <message>
        <source>Margin Level:</source>
        <translation>Margin Level:</translation>
    </message>
    <message>
        <source>Open Positions:</source>
        <translation>Open Positions:</translation>
    </message>
    <message>
        <source>Total P&amp;L:</source>
        <translation>Total P&amp;L:</translation>
    </message>
    <message>
        <source>Open positions</source>
        <translation>Open positions</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>⏳ Sent — outcome unknown, checking…</source>
        <translation>⏳ Sent — outcome unknown, checking…</translation>
    </message>
    <message>
        <source>Send again</source>
        <translation>Send again</translation>
    </message>
    <message>
        <source>Send again %1</source>
        <translation>Send again %1</translation>
    </message>
    <message>
        <source>Sends the same order again: the server executes it at most once</source>
        <translation>Sends the same order again: the server executes it at most once</translation>
    </message>
    <message>
        <source>⏳ Loading Positions</source>
        <translation>⏳ Loading Positions</translation>
    </message>
    <message>
        <source>Fetching initial positions snapshot...</source>
        <translation>Fetching initial positions snapshot...</translation>
    </message>
    <message>
        <source>⚠️ Disconnected</source>
        <translation>⚠️ Disconnected</translation>
    </message>
    <message>
        <source>Waiting for WebSocket connection...</source>
        <translation>Waiting for WebSocket connection...</translation>
    </message>
    <message>
        <source>⚠️ PnL Data Stale</source>
        <translation>⚠️ PnL Data Stale</translation>
    </message>
    <message>
        <source>Real-time updates may be delayed (%1s ago)</source>
        <translation>Real-time updates may be delayed (%1s ago)</translation>
    </message>
    <message>
        <source>No open positions</source>
        <translation>No open positions</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>● Live Updates</source>
        <translation>● Live Updates</translation>
    </message>
    <message>
        <source>● No Updates</source>
        <translation>● No Updates</translation>
    </message>
    <message>
        <source>Last update: %1</source>
        <translation>Last update: %1</translation>
    </message>
    <message>
        <source>● Fresh (%1ms)</source>
        <translation>● Fresh (%1ms)</translation>
    </message>
    <message>
        <source>● Delayed (%1ms)</source>
        <translation>● Delayed (%1ms)</translation>
    </message>
    <message>
        <source>● Stale (%1ms)</source>
        <translation>● Stale (%1ms)</translation>
    </message>
    <message>
        <source>User not authenticated</source>
        <translation>User not authenticated</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Fetching latest positions...</source>
        <translation>Fetching latest positions...</translation>
    </message>
    <message>
        <source>Reloading</source>
        <translation>Reloading</translation>
    </message>
    <message>
        <source>%1 positions loaded</source>
        <translation>%1 positions loaded</translation>
    </message>
    <message>
        <source>Reloaded</source>
        <translation>Reloaded</translation>
    </message>
    <message>
        <source>Failed to reload positions</source>
        <translation>Failed to reload positions</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>%1 is not available on this account</source>
        <translation>%1 is not available on this account</translation>
    </message>
    <message>
        <source>Position #%1 shown on chart</source>
        <translation>Position #%1 shown on chart</translation>
    </message>
    <message>
        <source>Position Displayed</source>
        <translation>Position Displayed</translation>
    </message>
    <message>
        <source>Mostrar en Gráfico</source>
        <translation>Show on Chart</translation>
    </message>
    <message>
        <source>Editar SL/TP</source>
        <translation>Edit SL/TP</translation>
    </message>
    <message>
        <source>Cerrar Posición</source>
        <translation>Close Position</translation>
    </message>
    <message>
        <source>Recargar Posiciones</source>
        <translation>Reload Positions</translation>
    </message>
    <message>
        <source>🔄 Synchronising…</source>
        <translation>🔄 Synchronising…</translation>
    </message>
    <message>
        <source>Catching up with the server after the reconnection</source>
        <translation>Catching up with the server after the reconnection</translation>
    </message>
</context>
<context>
    <name>qb::SessionGate</name>
    <message>
        <source>Log in from the main window</source>
        <translation>Log in from the main window</translation>
    </message>
    <message>
        <source>Switch accounts from the main window</source>
        <translation>Switch accounts from the main window</translation>
    </message>
    <message>
        <source>Log out from the main window</source>
        <translation>Log out from the main window</translation>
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
    <name>qb::Shortcuts</name>
    <message>
        <source>Abrir Trade Terminal</source>
        <translation>Open Trade Terminal</translation>
    </message>
    <message>
        <source>Abrir Positions</source>
        <translation>Open Positions</translation>
    </message>
    <message>
        <source>Abrir Historical</source>
        <translation>Open History</translation>
    </message>
    <message>
        <source>Abrir Trading Journal</source>
        <translation>Open Trading Journal</translation>
    </message>
    <message>
        <source>Symbol Selector</source>
        <translation>Symbol Selector</translation>
    </message>
    <message>
        <source>Abrir Navigator</source>
        <translation>Open Navigator</translation>
    </message>
    <message>
        <source>Abrir DOM Panel</source>
        <translation>Open DOM Panel</translation>
    </message>
    <message>
        <source>Symbol Book</source>
        <translation>Symbol Book</translation>
    </message>
    <message>
        <source>Abrir Multi-Chart Panel</source>
        <translation>Open Multi-Chart Panel</translation>
    </message>
    <message>
        <source>Abrir Login</source>
        <translation>Open Login</translation>
    </message>
    <message>
        <source>Guardar Layout Actual</source>
        <translation>Save Current Layout</translation>
    </message>
    <message>
        <source>Guardar Layout</source>
        <translation>Save Layout</translation>
    </message>
    <message>
        <source>Nombre del layout:</source>
        <translation>Layout name:</translation>
    </message>
    <message>
        <source>Resetear a Layout por Defecto</source>
        <translation>Reset to Default Layout</translation>
    </message>
    <message>
        <source>¿Resetear al layout por defecto?</source>
        <translation>Reset to the default layout?</translation>
    </message>
    <message>
        <source>Cerrar Tab/Ventana Activa</source>
        <translation>Close Active Tab/Window</translation>
    </message>
    <message>
        <source>Siguiente Tab</source>
        <translation>Next Tab</translation>
    </message>
    <message>
        <source>Tab Anterior</source>
        <translation>Previous Tab</translation>
    </message>
    <message>
        <source>Mostrar Todos los Atajos</source>
        <translation>Show All Shortcuts</translation>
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
    <message>
        <source>Powered by Quorbex Charts</source>
        <translation>Powered by Quorbex Charts</translation>
    </message>
    <message>
        <source>🔌
Not connected to market data</source>
        <translation>🔌
Not connected to market data</translation>
    </message>
    <message>
        <source>🚫 Ocultar Ask/Bid</source>
        <translation>🚫 Hide Ask/Bid</translation>
    </message>
    <message>
        <source>👁 Mostrar Ask/Bid</source>
        <translation>👁 Show Ask/Bid</translation>
    </message>
    <message>
        <source>Ir a las últimas velas</source>
        <translation>Go to the latest candles</translation>
    </message>
    <message>
        <source>Select Symbol</source>
        <translation>Select Symbol</translation>
    </message>
    <message>
        <source>📊 Indicadores</source>
        <translation>📊 Indicators</translation>
    </message>
    <message>
        <source>Indicadores Técnicos</source>
        <translation>Technical Indicators</translation>
    </message>
    <message>
        <source>Indicadores</source>
        <translation>Indicators</translation>
    </message>
    <message>
        <source>📈 Nueva orden</source>
        <translation>📈 New order</translation>
    </message>
    <message>
        <source>Abrir Operación</source>
        <translation>Open a trade</translation>
    </message>
    <message>
        <source>Nueva orden</source>
        <translation>New order</translation>
    </message>
    <message>
        <source>⚡ 1-Click</source>
        <translation>⚡ 1-Click</translation>
    </message>
    <message>
        <source>Operación a 1 Click</source>
        <translation>One-click trading</translation>
    </message>
    <message>
        <source>1-Click</source>
        <translation>1-Click</translation>
    </message>
    <message>
        <source>📈
%1 • %2
Chart #%3
Waiting for candle data...</source>
        <translation>📈
%1 • %2
Chart #%3
Waiting for candle data...</translation>
    </message>
    <message>
        <source>%1 activos</source>
        <translation>%1 active</translation>
    </message>
    <message>
        <source>Chart %1 %2</source>
        <translation>Chart %1 %2</translation>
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
    <name>qb::SymbolBookPanel</name>
    <message>
        <source>No symbols found</source>
        <translation>No symbols found</translation>
    </message>
    <message>
        <source>Try adjusting your search query</source>
        <translation>Try adjusting your search query</translation>
    </message>
    <message>
        <source>Search symbols...</source>
        <translation>Search symbols...</translation>
    </message>
    <message>
        <source>Search symbols</source>
        <translation>Search symbols</translation>
    </message>
    <message>
        <source>Loading symbols</source>
        <translation>Loading symbols</translation>
    </message>
    <message>
        <source>Spread</source>
        <translation>Spread</translation>
    </message>
    <message>
        <source>Symbol Book</source>
        <translation>Symbol Book</translation>
    </message>
    <message>
        <source>Removed from favorites</source>
        <translation>Removed from favorites</translation>
    </message>
    <message>
        <source>Added to favorites</source>
        <translation>Added to favorites</translation>
    </message>
</context>
<context>
    <name>qb::SymbolListModel</name>
    <message>
        <source>Bid %1</source>
        <translation>Bid %1</translation>
    </message>
    <message>
        <source>Spread %1</source>
        <translation>Spread %1</translation>
    </message>
    <message>
        <source>Ask %1</source>
        <translation>Ask %1</translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation>Favorite</translation>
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
    <name>qb::SymbolRow</name>
    <message>
        <source>Remove from favorites</source>
        <translation>Remove from favorites</translation>
    </message>
    <message>
        <source>Add to favorites</source>
        <translation>Add to favorites</translation>
    </message>
    <message>
        <source>Bid</source>
        <translation>Bid</translation>
    </message>
    <message>
        <source>Ask</source>
        <translation>Ask</translation>
    </message>
</context>
<context>
    <name>qb::SymbolSelectWithPrices</name>
    <message>
        <source>Select Symbol</source>
        <translation>Select Symbol</translation>
    </message>
    <message>
        <source>Choose a symbol</source>
        <translation>Choose a symbol</translation>
    </message>
    <message>
        <source>Search symbols...</source>
        <translation>Search symbols...</translation>
    </message>
    <message>
        <source>Search symbols</source>
        <translation>Search symbols</translation>
    </message>
    <message>
        <source>Sprd</source>
        <translation>Sprd</translation>
    </message>
    <message>
        <source>Symbols</source>
        <translation>Symbols</translation>
    </message>
</context>
<context>
    <name>qb::SymbolSelectorPanel</name>
    <message>
        <source>Buscar símbolo...</source>
        <translation>Search symbol...</translation>
    </message>
    <message>
        <source>Buscar símbolo</source>
        <translation>Search symbol</translation>
    </message>
    <message>
        <source>Cargando símbolos...</source>
        <translation>Loading symbols...</translation>
    </message>
    <message>
        <source>Sprd</source>
        <translation>Sprd</translation>
    </message>
    <message>
        <source>Symbols</source>
        <translation>Symbols</translation>
    </message>
    <message>
        <source>No se encontraron símbolos</source>
        <translation>No symbols found</translation>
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
    <message>
        <source>No hay tabs abiertas</source>
        <translation>No open tabs</translation>
    </message>
    <message>
        <source>Abre pestañas desde el menú del sistema</source>
        <translation>Open tabs from the system menu</translation>
    </message>
    <message>
        <source>Anclar</source>
        <translation>Pin</translation>
    </message>
    <message>
        <source> Duplicar </source>
        <translation> Duplicate </translation>
    </message>
    <message>
        <source> Abrir en ventana </source>
        <translation> Open in window </translation>
    </message>
    <message>
        <source> Cerrar </source>
        <translation> Close </translation>
    </message>
    <message>
        <source>%1 (Copy)</source>
        <translation>%1 (Copy)</translation>
    </message>
</context>
<context>
    <name>qb::Theme</name>
    <message>
        <source>Light</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>Ocean</source>
        <translation>Ocean</translation>
    </message>
    <message>
        <source>Sunset</source>
        <translation>Sunset</translation>
    </message>
</context>
<context>
    <name>qb::TradingDesk</name>
    <message>
        <source>Position Already Closed</source>
        <translation>Position Already Closed</translation>
    </message>
    <message>
        <source>Order Filled</source>
        <translation>Order Filled</translation>
    </message>
    <message>
        <source>Order No Longer Pending</source>
        <translation>Order No Longer Pending</translation>
    </message>
    <message>
        <source>Order still being checked</source>
        <translation>Order still being checked</translation>
    </message>
    <message>
        <source>An order for %1 %2 is still being checked. Send another?</source>
        <translation>An order for %1 %2 is still being checked. Send another?</translation>
    </message>
    <message>
        <source>Send another</source>
        <translation>Send another</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Close position</source>
        <translation>Close position</translation>
    </message>
    <message>
        <source>Close %1 %2 %3 #%4?</source>
        <translation>Close %1 %2 %3 #%4?</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Don&apos;t ask again</source>
        <translation>Don&apos;t ask again</translation>
    </message>
    <message>
        <source>Failed to open trade</source>
        <translation>Failed to open trade</translation>
    </message>
    <message>
        <source>Failed to close position</source>
        <translation>Failed to close position</translation>
    </message>
    <message>
        <source>Failed to update SL/TP</source>
        <translation>Failed to update SL/TP</translation>
    </message>
    <message>
        <source>Failed to modify order</source>
        <translation>Failed to modify order</translation>
    </message>
    <message>
        <source>Failed to cancel order</source>
        <translation>Failed to cancel order</translation>
    </message>
    <message>
        <source>Order Failed</source>
        <translation>Order Failed</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Not sent: the account has changed</source>
        <translation>Not sent: the account has changed</translation>
    </message>
    <message>
        <source>Not sent: position #%1 belongs to another account</source>
        <translation>Not sent: position #%1 belongs to another account</translation>
    </message>
    <message>
        <source>Not sent: order #%1 belongs to another account</source>
        <translation>Not sent: order #%1 belongs to another account</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Bought %1 %2 at %3</source>
        <translation>Bought %1 %2 at %3</translation>
    </message>
    <message>
        <source>Sold %1 %2 at %3</source>
        <translation>Sold %1 %2 at %3</translation>
    </message>
    <message>
        <source>Order #%1 placed: %2 %3 %4 at %5</source>
        <translation>Order #%1 placed: %2 %3 %4 at %5</translation>
    </message>
    <message>
        <source>Order #%1 placed: %2 %3 %4</source>
        <translation>Order #%1 placed: %2 %3 %4</translation>
    </message>
    <message>
        <source>Order Placed</source>
        <translation>Order Placed</translation>
    </message>
    <message>
        <source>Position Closed</source>
        <translation>Position Closed</translation>
    </message>
    <message>
        <source>Closed %1 of position #%2</source>
        <translation>Closed %1 of position #%2</translation>
    </message>
    <message>
        <source>Position #%1 closed successfully</source>
        <translation>Position #%1 closed successfully</translation>
    </message>
    <message>
        <source>Updated</source>
        <translation>Updated</translation>
    </message>
    <message>
        <source>Stop Loss updated to %1</source>
        <translation>Stop Loss updated to %1</translation>
    </message>
    <message>
        <source>Take Profit updated to %1</source>
        <translation>Take Profit updated to %1</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>SL/TP updated successfully</source>
        <translation>SL/TP updated successfully</translation>
    </message>
    <message>
        <source>Order Modified</source>
        <translation>Order Modified</translation>
    </message>
    <message>
        <source>Order #%1 has been updated</source>
        <translation>Order #%1 has been updated</translation>
    </message>
    <message>
        <source>Order Cancelled</source>
        <translation>Order Cancelled</translation>
    </message>
    <message>
        <source>Order #%1 has been cancelled</source>
        <translation>Order #%1 has been cancelled</translation>
    </message>
    <message>
        <source>Filled</source>
        <translation>Filled</translation>
    </message>
    <message>
        <source>%1 (position #%2)</source>
        <translation>%1 (position #%2)</translation>
    </message>
    <message>
        <source>Placed</source>
        <translation>Placed</translation>
    </message>
    <message>
        <source>%1 (order #%2)</source>
        <translation>%1 (order #%2)</translation>
    </message>
    <message>
        <source>Not executed</source>
        <translation>Not executed</translation>
    </message>
    <message>
        <source>Position #%1 closed</source>
        <translation>Position #%1 closed</translation>
    </message>
    <message>
        <source>Position #%1 is still open</source>
        <translation>Position #%1 is still open</translation>
    </message>
    <message>
        <source>Order #%1 cancelled</source>
        <translation>Order #%1 cancelled</translation>
    </message>
    <message>
        <source>Order #%1 is still pending</source>
        <translation>Order #%1 is still pending</translation>
    </message>
    <message>
        <source>SL/TP of position #%1 updated</source>
        <translation>SL/TP of position #%1 updated</translation>
    </message>
    <message>
        <source>Position #%1 was closed by its stop loss first</source>
        <translation>Position #%1 was closed by its stop loss first</translation>
    </message>
    <message>
        <source>Position #%1 was closed by its take profit first</source>
        <translation>Position #%1 was closed by its take profit first</translation>
    </message>
    <message>
        <source>Position #%1 was stopped out first</source>
        <translation>Position #%1 was stopped out first</translation>
    </message>
    <message>
        <source>Position #%1 had already been closed</source>
        <translation>Position #%1 had already been closed</translation>
    </message>
    <message>
        <source>Position #%1 is no longer open</source>
        <translation>Position #%1 is no longer open</translation>
    </message>
    <message>
        <source>Order #%1 was filled first</source>
        <translation>Order #%1 was filled first</translation>
    </message>
    <message>
        <source>Order #%1 was filled first: position #%2 is open</source>
        <translation>Order #%1 was filled first: position #%2 is open</translation>
    </message>
    <message>
        <source>Order #%1 had already been cancelled</source>
        <translation>Order #%1 had already been cancelled</translation>
    </message>
    <message>
        <source>Order #%1 had expired</source>
        <translation>Order #%1 had expired</translation>
    </message>
    <message>
        <source>Order #%1 had been rejected</source>
        <translation>Order #%1 had been rejected</translation>
    </message>
    <message>
        <source>Order #%1 is no longer pending</source>
        <translation>Order #%1 is no longer pending</translation>
    </message>
</context>
<context>
    <name>qb::TradingJournal</name>
    <message>
        <source>Not executed</source>
        <translation>Not executed</translation>
    </message>
    <message>
        <source>Answer lost; checking the outcome</source>
        <translation>Answer lost; checking the outcome</translation>
    </message>
    <message>
        <source>Answered after an account change; not applied here</source>
        <translation>Answered after an account change; not applied here</translation>
    </message>
    <message>
        <source>Not sent: the account has changed</source>
        <translation>Not sent: the account has changed</translation>
    </message>
    <message>
        <source>%1 (found later)</source>
        <translation>%1 (found later)</translation>
    </message>
    <message>
        <source>Attempt %1</source>
        <translation>Attempt %1</translation>
    </message>
    <message>
        <source>removed</source>
        <translation>removed</translation>
    </message>
    <message>
        <source>unchanged</source>
        <translation>unchanged</translation>
    </message>
    <message>
        <source>SL %1, TP %2</source>
        <translation>SL %1, TP %2</translation>
    </message>
    <message>
        <source>Sent again with its own client order id</source>
        <translation>Sent again with its own client order id</translation>
    </message>
    <message>
        <source>Part of the position</source>
        <translation>Part of the position</translation>
    </message>
    <message>
        <source>Filled</source>
        <translation>Filled</translation>
    </message>
    <message>
        <source>Filled, position #%1</source>
        <translation>Filled, position #%1</translation>
    </message>
    <message>
        <source>Order #%1 placed</source>
        <translation>Order #%1 placed</translation>
    </message>
    <message>
        <source>Closed %1 of position #%2</source>
        <translation>Closed %1 of position #%2</translation>
    </message>
    <message>
        <source>Position #%1 closed</source>
        <translation>Position #%1 closed</translation>
    </message>
    <message>
        <source>SL/TP of position #%1 updated</source>
        <translation>SL/TP of position #%1 updated</translation>
    </message>
    <message>
        <source>Order #%1 updated</source>
        <translation>Order #%1 updated</translation>
    </message>
    <message>
        <source>Order #%1 cancelled</source>
        <translation>Order #%1 cancelled</translation>
    </message>
</context>
<context>
    <name>qb::TradingLines</name>
    <message>
        <source>Entry %1 %2</source>
        <translation>Entry %1 %2</translation>
    </message>
    <message>
        <source>🛑 Set SL (drag to set)</source>
        <translation>🛑 Set SL (drag to set)</translation>
    </message>
    <message>
        <source>✅ Set TP (drag to set)</source>
        <translation>✅ Set TP (drag to set)</translation>
    </message>
</context>
<context>
    <name>qb::TradingStream</name>
    <message>
        <source>The server rejected the order</source>
        <translation>The server rejected the order</translation>
    </message>
    <message>
        <source>Order Rejected</source>
        <translation>Order Rejected</translation>
    </message>
</context>
<context>
    <name>qb::TradingSync</name>
    <message>
        <source>Synchronised</source>
        <translation>Synchronised</translation>
    </message>
    <message>
        <source>While disconnected: position #%1 %2 opened</source>
        <translation>While disconnected: position #%1 %2 opened</translation>
    </message>
    <message>
        <source>While disconnected: position #%1 %2 changed</source>
        <translation>While disconnected: position #%1 %2 changed</translation>
    </message>
    <message>
        <source>While disconnected: position #%1 %2 closed</source>
        <translation>While disconnected: position #%1 %2 closed</translation>
    </message>
    <message>
        <source>While disconnected: position #%1 %2 closed by stop loss at %3</source>
        <translation>While disconnected: position #%1 %2 closed by stop loss at %3</translation>
    </message>
    <message>
        <source>While disconnected: position #%1 %2 closed by take profit at %3</source>
        <translation>While disconnected: position #%1 %2 closed by take profit at %3</translation>
    </message>
    <message>
        <source>While disconnected: position #%1 %2 stopped out at %3</source>
        <translation>While disconnected: position #%1 %2 stopped out at %3</translation>
    </message>
    <message>
        <source>While disconnected: position #%1 %2 closed at %3</source>
        <translation>While disconnected: position #%1 %2 closed at %3</translation>
    </message>
</context>
<context>
    <name>qb::UpdateScreen</name>
    <message>
        <source>Novedades:</source>
        <translation>What&apos;s new:</translation>
    </message>
</context>
<context>
    <name>qb::UpdateSuccessOverlay</name>
    <message>
        <source>Continuar</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>Actualización exitosa</source>
        <translation>Update successful</translation>
    </message>
    <message>
        <source>✅ Actualización exitosa</source>
        <translation>✅ Update successful</translation>
    </message>
    <message>
        <source>Quorbex Trader se actualizó correctamente a la versión %1</source>
        <translation>Quorbex Trader was updated to version %1</translation>
    </message>
    <message>
        <source>Quorbex Trader se actualizó correctamente</source>
        <translation>Quorbex Trader was updated</translation>
    </message>
    <message>
        <source>Este mensaje se cerrará automáticamente en unos segundos</source>
        <translation>This message closes by itself in a few seconds</translation>
    </message>
</context>
<context>
    <name>qb::UpdatingOverlay</name>
    <message>
        <source>Actualizando aplicación</source>
        <translation>Updating the application</translation>
    </message>
    <message>
        <source>Actualizando</source>
        <translation>Updating</translation>
    </message>
    <message>
        <source>Por favor espera mientras se descarga e instala la actualización...</source>
        <translation>Please wait while the update downloads and installs...</translation>
    </message>
    <message>
        <source>Progreso de la actualización</source>
        <translation>Update progress</translation>
    </message>
    <message>
        <source>La aplicación se reiniciará automáticamente al finalizar.</source>
        <translation>The application restarts by itself when it is done.</translation>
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
    <message>
        <source>Connecting...</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>Excellent</source>
        <translation>Excellent</translation>
    </message>
    <message>
        <source>Good</source>
        <translation>Good</translation>
    </message>
    <message>
        <source>Fair</source>
        <translation>Fair</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>Poor</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>%1 ms · %2 msg/s</source>
        <translation>%1 ms · %2 msg/s</translation>
    </message>
    <message>
        <source>Latency %1 ms, %2 messages per second</source>
        <translation>Latency %1 ms, %2 messages per second</translation>
    </message>
    <message>
        <source>Connection Status</source>
        <translation>Connection Status</translation>
    </message>
    <message>
        <source>Quality: %1</source>
        <translation>Quality: %1</translation>
    </message>
    <message>
        <source>Current: %1ms</source>
        <translation>Current: %1ms</translation>
    </message>
    <message>
        <source>Average: %1ms</source>
        <translation>Average: %1ms</translation>
    </message>
    <message>
        <source>Rate: %1 msg/s</source>
        <translation>Rate: %1 msg/s</translation>
    </message>
    <message>
        <source>Last msg: %1ms</source>
        <translation>Last msg: %1ms</translation>
    </message>
    <message>
        <source>⚠️ Reconnects: %1</source>
        <translation>⚠️ Reconnects: %1</translation>
    </message>
    <message>
        <source>Session: ✓ Stable</source>
        <translation>Session: ✓ Stable</translation>
    </message>
    <message>
        <source>Session: ⚠ Unstable</source>
        <translation>Session: ⚠ Unstable</translation>
    </message>
    <message>
        <source>Connected · synchronising</source>
        <translation>Connected · synchronising</translation>
    </message>
</context>
</TS>
