<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>QObject</name>
    <message>
        <source>Coming soon to this workspace.</source>
        <translation>Próximamente en este espacio de trabajo.</translation>
    </message>
</context>
<context>
    <name>qb::AuthPanel</name>
    <message>
        <source>Login / Register</source>
        <translation>Iniciar sesión / Registrarse</translation>
    </message>
    <message>
        <source>Accounts</source>
        <translation>Cuentas</translation>
    </message>
    <message>
        <source>Connect to account</source>
        <translation>Conectar cuenta</translation>
    </message>
    <message>
        <source>Open Demo account</source>
        <translation>Abrir cuenta demo</translation>
    </message>
    <message>
        <source> Trading accounts </source>
        <translation> Cuentas de trading </translation>
    </message>
    <message>
        <source>Trading accounts</source>
        <translation>Cuentas de trading</translation>
    </message>
    <message>
        <source> Select an account to view details. </source>
        <translation> Seleccione una cuenta para ver sus detalles. </translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source> No active accounts yet. </source>
        <translation> Todavía no hay cuentas activas. </translation>
    </message>
    <message>
        <source>Login: </source>
        <translation>Usuario: </translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>Servidor:</translation>
    </message>
    <message>
        <source>Website:</source>
        <translation>Sitio web:</translation>
    </message>
    <message>
        <source>Email:</source>
        <translation>Correo electrónico:</translation>
    </message>
    <message>
        <source>Phone:</source>
        <translation>Teléfono:</translation>
    </message>
    <message>
        <source>Connected to %1</source>
        <translation>Conectado a %1</translation>
    </message>
</context>
<context>
    <name>qb::BrokerSearch</name>
    <message>
        <source>Select Broker</source>
        <translation>Seleccionar bróker</translation>
    </message>
    <message>
        <source>Choose a broker to connect your trading account. You can add multiple accounts from different brokers.</source>
        <translation>Elija un bróker para conectar su cuenta de trading. Puede añadir varias cuentas de distintos brókeres.</translation>
    </message>
    <message>
        <source>Search brokers (min 3 characters)</source>
        <translation>Buscar brókeres (mín. 3 caracteres)</translation>
    </message>
    <message>
        <source>Search brokers</source>
        <translation>Buscar brókeres</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>Borrar la búsqueda</translation>
    </message>
    <message>
        <source>Brokers found</source>
        <translation>Brókeres encontrados</translation>
    </message>
    <message>
        <source>No brokers found</source>
        <translation>No se encontraron brókeres</translation>
    </message>
    <message>
        <source>Searching brokers...</source>
        <translation>Buscando brókeres...</translation>
    </message>
</context>
<context>
    <name>qb::ClientInstance</name>
    <message>
        <source>Orders</source>
        <translation>Órdenes</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Configuración</translation>
    </message>
</context>
<context>
    <name>qb::ConnectModal</name>
    <message>
        <source>Conectar a nueva cuenta</source>
        <translation>Conectar una nueva cuenta</translation>
    </message>
</context>
<context>
    <name>qb::DemoForm</name>
    <message>
        <source>Retry</source>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>Create Demo Account</source>
        <translation>Crear cuenta demo</translation>
    </message>
    <message>
        <source>Log in now</source>
        <translation>Iniciar sesión ahora</translation>
    </message>
    <message>
        <source>Open another demo account</source>
        <translation>Abrir otra cuenta demo</translation>
    </message>
    <message>
        <source>Loading form data</source>
        <translation>Cargando los datos del formulario</translation>
    </message>
    <message>
        <source>Loading form data...</source>
        <translation>Cargando los datos del formulario...</translation>
    </message>
    <message>
        <source>❌ The demo trading groups could not be loaded</source>
        <translation>❌ No se pudieron cargar los grupos de trading demo</translation>
    </message>
    <message>
        <source> Fill in the details below to create your demo trading account </source>
        <translation> Rellene los siguientes datos para crear su cuenta de trading demo </translation>
    </message>
    <message>
        <source> Personal Information </source>
        <translation> Datos personales </translation>
    </message>
    <message>
        <source>First Name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Last Name</source>
        <translation>Apellidos</translation>
    </message>
    <message>
        <source>Email Address</source>
        <translation>Correo electrónico</translation>
    </message>
    <message>
        <source>Phone Number</source>
        <translation>Número de teléfono</translation>
    </message>
    <message>
        <source> Trading Configuration </source>
        <translation> Configuración de trading </translation>
    </message>
    <message>
        <source>Initial Deposit</source>
        <translation>Depósito inicial</translation>
    </message>
    <message>
        <source>Select leverage</source>
        <translation>Seleccione el apalancamiento</translation>
    </message>
    <message>
        <source>Leverage</source>
        <translation>Apalancamiento</translation>
    </message>
    <message>
        <source> Security </source>
        <translation> Seguridad </translation>
    </message>
    <message>
        <source>Master Password</source>
        <translation>Contraseña maestra</translation>
    </message>
    <message>
        <source>Investor Password</source>
        <translation>Contraseña de inversor</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>Mostrar contraseña</translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation>Ocultar contraseña</translation>
    </message>
    <message>
        <source> Account Type </source>
        <translation> Tipo de cuenta </translation>
    </message>
    <message>
        <source>Trading Group</source>
        <translation>Grupo de trading</translation>
    </message>
    <message>
        <source>Select a group</source>
        <translation>Seleccione un grupo</translation>
    </message>
    <message>
        <source>✅ Account created successfully</source>
        <translation>✅ Cuenta creada correctamente</translation>
    </message>
    <message>
        <source>Log in with this number and the master password you chose. The account is in your accounts list.</source>
        <translation>Inicie sesión con este número y la contraseña maestra que eligió. La cuenta está en su lista de cuentas.</translation>
    </message>
    <message>
        <source>First name is required</source>
        <translation>El nombre es obligatorio</translation>
    </message>
    <message>
        <source>Last name is required</source>
        <translation>Los apellidos son obligatorios</translation>
    </message>
    <message>
        <source>Invalid email</source>
        <translation>El correo electrónico no es válido</translation>
    </message>
    <message>
        <source>Master password must be at least 6 characters</source>
        <translation>La contraseña maestra debe tener al menos 6 caracteres</translation>
    </message>
    <message>
        <source>Investor password must be at least 6 characters</source>
        <translation>La contraseña de inversor debe tener al menos 6 caracteres</translation>
    </message>
    <message>
        <source>Group is required</source>
        <translation>El grupo es obligatorio</translation>
    </message>
    <message>
        <source>Invalid form</source>
        <translation>El formulario no es válido</translation>
    </message>
    <message>
        <source>Account created successfully</source>
        <translation>Cuenta creada correctamente</translation>
    </message>
    <message>
        <source>Login: </source>
        <translation>Usuario: </translation>
    </message>
    <message>
        <source>The account is no longer in your accounts list</source>
        <translation>La cuenta ya no está en su lista de cuentas</translation>
    </message>
</context>
<context>
    <name>qb::DetailBroker</name>
    <message>
        <source>Logo</source>
        <translation>Logotipo</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Seleccionar</translation>
    </message>
</context>
<context>
    <name>qb::DockManager</name>
    <message>
        <source>Divider between the upper and bottom panels</source>
        <translation>Divisor entre los paneles superior e inferior</translation>
    </message>
    <message>
        <source>Divider between the side and main panels</source>
        <translation>Divisor entre los paneles lateral y principal</translation>
    </message>
</context>
<context>
    <name>qb::DynamicLayout</name>
    <message>
        <source>Charts stacked</source>
        <translation>Gráficos apilados</translation>
    </message>
    <message>
        <source>Charts side by side</source>
        <translation>Gráficos uno junto a otro</translation>
    </message>
    <message>
        <source>Chart divider</source>
        <translation>Divisor de gráficos</translation>
    </message>
</context>
<context>
    <name>qb::LayoutManager</name>
    <message>
        <source>Layout and theme menu</source>
        <translation>Menú de diseño y tema</translation>
    </message>
</context>
<context>
    <name>qb::LoginForm</name>
    <message>
        <source>Account Management</source>
        <translation>Gestión de cuentas</translation>
    </message>
    <message>
        <source>Back to broker search</source>
        <translation>Volver a la búsqueda de brókeres</translation>
    </message>
    <message>
        <source>Choose another broker</source>
        <translation>Elegir otro bróker</translation>
    </message>
    <message>
        <source>Account credentials</source>
        <translation>Credenciales de la cuenta</translation>
    </message>
    <message>
        <source>Enter your trading account credentials provided by your broker.</source>
        <translation>Introduzca las credenciales de la cuenta de trading que le facilitó su bróker.</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Servidor</translation>
    </message>
    <message>
        <source>Enter your login ID</source>
        <translation>Introduzca su ID de usuario</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Usuario</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>Mostrar contraseña</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Connect account</source>
        <translation>Conectar cuenta</translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation>Ocultar contraseña</translation>
    </message>
    <message>
        <source>Invalid form data</source>
        <translation>Los datos del formulario no son válidos</translation>
    </message>
    <message>
        <source>Broker server is required</source>
        <translation>Falta el servidor del bróker</translation>
    </message>
</context>
<context>
    <name>qb::NotificationHost</name>
    <message>
        <source>Close notification</source>
        <translation>Cerrar notificación</translation>
    </message>
</context>
<context>
    <name>qb::PanelDivider</name>
    <message>
        <source>Left and Right arrow keys move it</source>
        <translation>Se mueve con las flechas izquierda y derecha</translation>
    </message>
    <message>
        <source>Up and Down arrow keys move it</source>
        <translation>Se mueve con las flechas arriba y abajo</translation>
    </message>
</context>
<context>
    <name>qb::Shell</name>
    <message>
        <source>La versión %1 no confirmó su inicio tras la actualización: se restauró la versión anterior, que se usará desde el próximo inicio.</source>
        <translation>La versión %1 no confirmó su inicio tras la actualización: se restauró la versión anterior, que se usará desde el próximo inicio.</translation>
    </message>
    <message>
        <source>Actualización deshecha</source>
        <translation>Actualización deshecha</translation>
    </message>
</context>
<context>
    <name>qb::SingleChart</name>
    <message>
        <source>Show orders and positions</source>
        <translation>Mostrar órdenes y posiciones</translation>
    </message>
    <message>
        <source>Timeframe</source>
        <translation>Temporalidad</translation>
    </message>
    <message>
        <source>Waiting for candle data</source>
        <translation>Esperando datos de velas</translation>
    </message>
    <message>
        <source>Last bar: open %1, high %2, low %3, close %4</source>
        <translation>Última barra: apertura %1, máximo %2, mínimo %3, cierre %4</translation>
    </message>
</context>
<context>
    <name>qb::Spinner</name>
    <message>
        <source>Loading</source>
        <translation>Cargando</translation>
    </message>
</context>
<context>
    <name>qb::StartupLoader</name>
    <message>
        <source>Loading</source>
        <translation>Cargando</translation>
    </message>
</context>
<context>
    <name>qb::SymbolListView</name>
    <message>
        <source>Show on chart</source>
        <translation>Mostrar en el gráfico</translation>
    </message>
</context>
<context>
    <name>qb::SystemMenu</name>
    <message>
        <source>Symbol Book</source>
        <translation>Lista de símbolos</translation>
    </message>
    <message>
        <source>Trade Terminal</source>
        <translation>Terminal de operaciones</translation>
    </message>
    <message>
        <source>Trade Positions</source>
        <translation>Posiciones</translation>
    </message>
    <message>
        <source>Trade Orders</source>
        <translation>Órdenes</translation>
    </message>
    <message>
        <source>Trade History</source>
        <translation>Historial de operaciones</translation>
    </message>
    <message>
        <source>The new language applies from the next start.</source>
        <translation>El nuevo idioma se aplicará a partir del próximo inicio.</translation>
    </message>
    <message>
        <source>Cuentas (%1)</source>
        <translation>Cuentas (%1)</translation>
    </message>
    <message>
        <source>Cuentas</source>
        <translation>Cuentas</translation>
    </message>
    <message>
        <source>Menú del Sistema</source>
        <translation>Menú del sistema</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Cerrar sesión</translation>
    </message>
    <message>
        <source>Acciones de cuentas</source>
        <translation>Acciones de cuentas</translation>
    </message>
    <message>
        <source>Conectar nueva cuenta</source>
        <translation>Conectar una nueva cuenta</translation>
    </message>
    <message>
        <source>Acciones de la cuenta</source>
        <translation>Acciones de la cuenta</translation>
    </message>
    <message>
        <source>Conectar</source>
        <translation>Conectar</translation>
    </message>
    <message>
        <source>Eliminar cuenta</source>
        <translation>Eliminar cuenta</translation>
    </message>
    <message>
        <source>Conectar a nueva cuentas</source>
        <translation>Conectar una nueva cuenta</translation>
    </message>
    <message>
        <source>¿Eliminar la cuenta &quot;%1 - %2&quot;?</source>
        <translation>¿Eliminar la cuenta &quot;%1 - %2&quot;?</translation>
    </message>
    <message>
        <source>🗑️ Cuenta eliminada</source>
        <translation>🗑️ Cuenta eliminada</translation>
    </message>
    <message>
        <source>Sesion cerrada</source>
        <translation>Sesión cerrada</translation>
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
        <translation>Pestañas del panel %1</translation>
    </message>
    <message>
        <source>Unpin %1</source>
        <translation>Desanclar %1</translation>
    </message>
    <message>
        <source>Desanclar</source>
        <translation>Desanclar</translation>
    </message>
    <message>
        <source>Close %1</source>
        <translation>Cerrar %1</translation>
    </message>
</context>
<context>
    <name>qb::WsStatus</name>
    <message>
        <source>Connection: %1</source>
        <translation>Conexión: %1</translation>
    </message>
    <message>
        <source>Reconnect</source>
        <translation>Reconectar</translation>
    </message>
</context>
</TS>
