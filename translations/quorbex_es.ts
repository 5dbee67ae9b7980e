<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>qb::AccountSwitch</name>
    <message>
        <source>🔑 Conectado a cuenta %1</source>
        <translation>🔑 Conectado a la cuenta %1</translation>
    </message>
</context>
<context>
    <name>qb::ActiveAccount</name>
    <message>
        <source>Account:</source>
        <translation>Cuenta:</translation>
    </message>
    <message>
        <source>Account: %1</source>
        <translation>Cuenta: %1</translation>
    </message>
</context>
<context>
    <name>qb::ApiErrors</name>
    <message>
        <source>Hubo un problema con el inicio de sesión</source>
        <translation>Hubo un problema al iniciar sesión</translation>
    </message>
    <message>
        <source>Credenciales inválidas. Verifica tu usuario y contraseña</source>
        <translation>Credenciales no válidas. Compruebe su usuario y contraseña</translation>
    </message>
    <message>
        <source>Tu sesión ha expirado. Por favor, inicia sesión nuevamente</source>
        <translation>Su sesión ha caducado. Inicie sesión de nuevo</translation>
    </message>
    <message>
        <source>No tienes permisos para realizar esta acción</source>
        <translation>No tiene permiso para realizar esta acción</translation>
    </message>
    <message>
        <source>Los datos proporcionados no son válidos</source>
        <translation>Los datos proporcionados no son válidos</translation>
    </message>
    <message>
        <source>Hay campos obligatorios que no han sido completados</source>
        <translation>Hay campos obligatorios sin completar</translation>
    </message>
    <message>
        <source>El formato de los datos no es correcto</source>
        <translation>El formato de los datos no es correcto</translation>
    </message>
    <message>
        <source>Error interno del servidor. Intenta nuevamente más tarde</source>
        <translation>Error interno del servidor. Inténtelo de nuevo más tarde</translation>
    </message>
    <message>
        <source>El servicio no está disponible temporalmente</source>
        <translation>El servicio no está disponible temporalmente</translation>
    </message>
    <message>
        <source>Error en la base de datos. Contacta al administrador</source>
        <translation>Error en la base de datos. Póngase en contacto con el administrador</translation>
    </message>
    <message>
        <source>Error de conexión. Verifica tu conexión a internet</source>
        <translation>Error de conexión. Compruebe su conexión a internet</translation>
    </message>
    <message>
        <source>La solicitud tardó demasiado tiempo. Intenta nuevamente</source>
        <translation>La solicitud tardó demasiado. Inténtelo de nuevo</translation>
    </message>
    <message>
        <source>El grupo solicitado no existe</source>
        <translation>El grupo solicitado no existe</translation>
    </message>
    <message>
        <source>Ya existe un grupo con ese nombre</source>
        <translation>Ya existe un grupo con ese nombre</translation>
    </message>
    <message>
        <source>No tienes permisos suficientes para esta operación</source>
        <translation>No tiene permisos suficientes para esta operación</translation>
    </message>
    <message>
        <source>Solicitud incorrecta</source>
        <translation>Solicitud incorrecta</translation>
    </message>
    <message>
        <source>No autorizado</source>
        <translation>No autorizado</translation>
    </message>
    <message>
        <source>Acceso prohibido</source>
        <translation>Acceso prohibido</translation>
    </message>
    <message>
        <source>Recurso no encontrado</source>
        <translation>Recurso no encontrado</translation>
    </message>
    <message>
        <source>Datos no procesables</source>
        <translation>Datos no procesables</translation>
    </message>
    <message>
        <source>Error interno del servidor</source>
        <translation>Error interno del servidor</translation>
    </message>
    <message>
        <source>Error de gateway</source>
        <translation>Error de pasarela</translation>
    </message>
    <message>
        <source>Servicio no disponible</source>
        <translation>Servicio no disponible</translation>
    </message>
    <message>
        <source>Ha ocurrido un error inesperado</source>
        <translation>Se ha producido un error inesperado</translation>
    </message>
    <message>
        <source>The server answered with a body that is not JSON</source>
        <translation>El servidor respondió con un contenido que no es JSON</translation>
    </message>
    <message>
        <source>The REST client is not configured</source>
        <translation>El cliente REST no está configurado</translation>
    </message>
    <message>
        <source>No endpoint given for the request</source>
        <translation>La petición no indica ningún punto de acceso</translation>
    </message>
    <message>
        <source>No broker selected: choose a broker before sending requests</source>
        <translation>Ningún bróker elegido: elija un bróker antes de enviar peticiones</translation>
    </message>
    <message>
        <source>The service answered with a body that is not JSON</source>
        <translation>El servicio respondió con un contenido que no es JSON</translation>
    </message>
    <message>
        <source>Invalid response format</source>
        <translation>Formato de respuesta no válido</translation>
    </message>
</context>
<context>
    <name>qb::AppUpdate</name>
    <message>
        <source>Error al instalar la actualización</source>
        <translation>Error al instalar la actualización</translation>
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
    <name>qb::AuthStore</name>
    <message>
        <source>Your session has ended. Log in again to continue.</source>
        <translation>Su sesión ha terminado. Inicie sesión de nuevo para continuar.</translation>
    </message>
    <message>
        <source>Session ended</source>
        <translation>Sesión terminada</translation>
    </message>
</context>
<context>
    <name>qb::AutoLogin</name>
    <message>
        <source>Login failed</source>
        <translation>No se pudo iniciar sesión</translation>
    </message>
</context>
<context>
    <name>qb::BlockedScreen</name>
    <message>
        <source>Versión no soportada</source>
        <translation>Versión no admitida</translation>
    </message>
    <message>
        <source>La versión %1 está bloqueada.</source>
        <translation>La versión %1 está bloqueada.</translation>
    </message>
    <message>
        <source>Esta versión de la aplicación ya no es compatible y no puede continuar ejecutándose.</source>
        <translation>Esta versión de la aplicación ya no es compatible y no puede seguir ejecutándose.</translation>
    </message>
    <message>
        <source>Versión actual:</source>
        <translation>Versión actual:</translation>
    </message>
    <message>
        <source>Versión mínima:</source>
        <translation>Versión mínima:</translation>
    </message>
    <message>
        <source>Versión requerida:</source>
        <translation>Versión requerida:</translation>
    </message>
    <message>
        <source>Por favor, descarga e instala la última versión desde nuestra página web.</source>
        <translation>Descargue e instale la última versión desde nuestra página web.</translation>
    </message>
    <message>
        <source>⬇ Descargar nueva versión</source>
        <translation>⬇ Descargar nueva versión</translation>
    </message>
    <message>
        <source>Descargar nueva versión</source>
        <translation>Descargar nueva versión</translation>
    </message>
    <message>
        <source>La aplicación se cerrará automáticamente después de la descarga.</source>
        <translation>La aplicación se cerrará automáticamente después de la descarga.</translation>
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
    <name>qb::BrokerStore</name>
    <message>
        <source>An error occurred while searching brokers.</source>
        <translation>Se produjo un error al buscar brókeres.</translation>
    </message>
</context>
<context>
    <name>qb::CancelOrderDialog</name>
    <message>
        <source>Cancel Order</source>
        <translation>Cancelar orden</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel this order?</source>
        <translation>¿Seguro que desea cancelar esta orden?</translation>
    </message>
    <message>
        <source>Order ID:</source>
        <translation>ID de orden:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Tipo:</translation>
    </message>
    <message>
        <source>Side:</source>
        <translation>Dirección:</translation>
    </message>
    <message>
        <source>Volume:</source>
        <translation>Volumen:</translation>
    </message>
    <message>
        <source>Limit Price:</source>
        <translation>Precio límite:</translation>
    </message>
    <message>
        <source>Stop Price:</source>
        <translation>Precio stop:</translation>
    </message>
    <message>
        <source>⚠️ This action cannot be undone.</source>
        <translation>⚠️ Esta acción no se puede deshacer.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Cancelling…</source>
        <translation>Cancelando…</translation>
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
        <translation>Media móvil simple</translation>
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
        <translation>Media móvil exponencial</translation>
    </message>
    <message>
        <source>WMA (20)</source>
        <translation>WMA (20)</translation>
    </message>
    <message>
        <source>Media Móvil Ponderada</source>
        <translation>Media móvil ponderada</translation>
    </message>
    <message>
        <source>Bollinger Bands</source>
        <translation>Bandas de Bollinger</translation>
    </message>
    <message>
        <source>Bandas de Bollinger</source>
        <translation>Bandas de Bollinger</translation>
    </message>
    <message>
        <source>RSI (14)</source>
        <translation>RSI (14)</translation>
    </message>
    <message>
        <source>Índice de Fuerza Relativa</source>
        <translation>Índice de fuerza relativa</translation>
    </message>
    <message>
        <source>MACD</source>
        <translation>MACD</translation>
    </message>
    <message>
        <source>Convergencia/Divergencia</source>
        <translation>Convergencia/divergencia de medias móviles</translation>
    </message>
    <message>
        <source>Stochastic</source>
        <translation>Estocástico</translation>
    </message>
    <message>
        <source>Oscilador Estocástico</source>
        <translation>Oscilador estocástico</translation>
    </message>
    <message>
        <source>ATR (14)</source>
        <translation>ATR (14)</translation>
    </message>
    <message>
        <source>Rango Verdadero Promedio</source>
        <translation>Rango verdadero medio</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volumen</translation>
    </message>
    <message>
        <source>Volumen de Trading</source>
        <translation>Volumen negociado</translation>
    </message>
    <message>
        <source>OBV</source>
        <translation>OBV</translation>
    </message>
    <message>
        <source>On-Balance Volume</source>
        <translation>Volumen en balance (OBV)</translation>
    </message>
    <message>
        <source>BB upper</source>
        <translation>BB superior</translation>
    </message>
    <message>
        <source>BB middle</source>
        <translation>BB media</translation>
    </message>
    <message>
        <source>BB lower</source>
        <translation>BB inferior</translation>
    </message>
    <message>
        <source>Signal</source>
        <translation>Señal</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation>Histograma</translation>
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
    <message>
        <source>Cargando layout...</source>
        <translation>Cargando el diseño...</translation>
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
    <message>
        <source>1 gráfico</source>
        <translation>1 gráfico</translation>
    </message>
    <message>
        <source>2 gráficos (vertical)</source>
        <translation>2 gráficos (apilados)</translation>
    </message>
    <message>
        <source>2 gráficos (horizontal)</source>
        <translation>2 gráficos (uno junto a otro)</translation>
    </message>
    <message>
        <source>3 gráficos</source>
        <translation>3 gráficos</translation>
    </message>
    <message>
        <source>4 gráficos (grid 2x2)</source>
        <translation>4 gráficos (cuadrícula 2×2)</translation>
    </message>
</context>
<context>
    <name>qb::EditSlTpDialog</name>
    <message>
        <source>Update</source>
        <translation>Actualizar</translation>
    </message>
    <message>
        <source>Edit Stop Loss / Take Profit</source>
        <translation>Editar Stop Loss / Take Profit</translation>
    </message>
    <message>
        <source>Ticket: %1</source>
        <translation>Ticket: %1</translation>
    </message>
    <message>
        <source>Entry: %1</source>
        <translation>Entrada: %1</translation>
    </message>
    <message>
        <source>Current: %1</source>
        <translation>Actual: %1</translation>
    </message>
    <message>
        <source>Not set</source>
        <translation>sin definir</translation>
    </message>
    <message>
        <source>Stop Loss</source>
        <translation>Stop Loss</translation>
    </message>
    <message>
        <source>Enter Stop Loss price</source>
        <translation>Introduzca el precio de Stop Loss</translation>
    </message>
    <message>
        <source>Take Profit</source>
        <translation>Take Profit</translation>
    </message>
    <message>
        <source>Enter Take Profit price</source>
        <translation>Introduzca el precio de Take Profit</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a valid price</source>
        <translation>%1: «%2» no es un precio válido</translation>
    </message>
    <message>
        <source>Updating…</source>
        <translation>Actualizando…</translation>
    </message>
</context>
<context>
    <name>qb::FloatingWindow</name>
    <message>
        <source> ↩ Regresar </source>
        <translation> ↩ Volver </translation>
    </message>
    <message>
        <source>Volver al panel principal</source>
        <translation>Volver a la ventana principal</translation>
    </message>
    <message>
        <source>Regresar</source>
        <translation>Volver</translation>
    </message>
</context>
<context>
    <name>qb::ForcedUpdateModal</name>
    <message>
        <source>⬇ Actualizar ahora</source>
        <translation>⬇ Actualizar ahora</translation>
    </message>
    <message>
        <source>Actualización requerida</source>
        <translation>Actualización necesaria</translation>
    </message>
    <message>
        <source>Actualización obligatoria</source>
        <translation>Actualización obligatoria</translation>
    </message>
    <message>
        <source>Tu versión ya no es compatible</source>
        <translation>Su versión ya no es compatible</translation>
    </message>
    <message>
        <source>Versión actual:</source>
        <translation>Versión actual:</translation>
    </message>
    <message>
        <source>Versión requerida:</source>
        <translation>Versión requerida:</translation>
    </message>
    <message>
        <source>Debes actualizar la aplicación para poder continuar usándola. La actualización se instalará automáticamente.</source>
        <translation>Debe actualizar la aplicación para seguir usándola. La actualización se instalará automáticamente.</translation>
    </message>
    <message>
        <source>Actualizar ahora</source>
        <translation>Actualizar ahora</translation>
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
        <translation>Símbolo</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volumen</translation>
    </message>
    <message>
        <source>Entry Price</source>
        <translation>Precio de entrada</translation>
    </message>
    <message>
        <source>Exit Price</source>
        <translation>Precio de salida</translation>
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
        <translation>Apertura</translation>
    </message>
    <message>
        <source>Closed</source>
        <translation>Cierre</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>Comentario</translation>
    </message>
    <message>
        <source>Swap</source>
        <translation>Swap</translation>
    </message>
    <message>
        <source>Commission</source>
        <translation>Comisión</translation>
    </message>
    <message>
        <source>Profit</source>
        <translation>Beneficio</translation>
    </message>
</context>
<context>
    <name>qb::HistoryPanel</name>
    <message>
        <source>Opened Date</source>
        <translation>Fecha de apertura</translation>
    </message>
    <message>
        <source>Closed Date</source>
        <translation>Fecha de cierre</translation>
    </message>
    <message>
        <source>Symbol</source>
        <translation>Símbolo</translation>
    </message>
    <message>
        <source>Ticket</source>
        <translation>Ticket</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volumen</translation>
    </message>
    <message>
        <source>Profit</source>
        <translation>Beneficio</translation>
    </message>
    <message>
        <source>Total Trades:</source>
        <translation>Total de operaciones:</translation>
    </message>
    <message>
        <source>Page:</source>
        <translation>Página:</translation>
    </message>
    <message>
        <source>Page Fees:</source>
        <translation>Comisiones de la página:</translation>
    </message>
    <message>
        <source>Page Swap:</source>
        <translation>Swap de la página:</translation>
    </message>
    <message>
        <source>Page Volume:</source>
        <translation>Volumen de la página:</translation>
    </message>
    <message>
        <source>Page P&amp;L:</source>
        <translation>P/G de la página:</translation>
    </message>
    <message>
        <source>MMM d, yyyy</source>
        <translation>d MMM yyyy</translation>
    </message>
    <message>
        <source>⏳ Loading History</source>
        <translation>⏳ Cargando historial</translation>
    </message>
    <message>
        <source>Fetching closed positions...</source>
        <translation>Obteniendo las posiciones cerradas...</translation>
    </message>
    <message>
        <source>Closed positions</source>
        <translation>Posiciones cerradas</translation>
    </message>
    <message>
        <source>Show on Chart</source>
        <translation>Mostrar en el gráfico</translation>
    </message>
    <message>
        <source>Position #%1 - Feature coming soon</source>
        <translation>Posición #%1: función disponible próximamente</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation>Filtros</translation>
    </message>
    <message>
        <source>Hide Filters</source>
        <translation>Ocultar filtros</translation>
    </message>
    <message>
        <source>Reset all filters</source>
        <translation>Restablecer todos los filtros</translation>
    </message>
    <message>
        <source>Start date</source>
        <translation>Fecha de inicio</translation>
    </message>
    <message>
        <source>End date</source>
        <translation>Fecha de fin</translation>
    </message>
    <message>
        <source>From Date</source>
        <translation>Desde</translation>
    </message>
    <message>
        <source>To Date</source>
        <translation>Hasta</translation>
    </message>
    <message>
        <source>Sort By</source>
        <translation>Ordenar por</translation>
    </message>
    <message>
        <source>Per Page</source>
        <translation>Por página</translation>
    </message>
    <message>
        <source>Rows per page:</source>
        <translation>Filas por página:</translation>
    </message>
    <message>
        <source>Rows per page</source>
        <translation>Filas por página</translation>
    </message>
    <message>
        <source>Failed to load history</source>
        <translation>No se pudo cargar el historial</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>All Symbols</source>
        <translation>Todos los símbolos</translation>
    </message>
    <message>
        <source>Ascending</source>
        <translation>Ascendente</translation>
    </message>
    <message>
        <source>Descending</source>
        <translation>Descendente</translation>
    </message>
    <message>
        <source>Remove filter %1</source>
        <translation>Eliminar filtro %1</translation>
    </message>
    <message>
        <source>Symbol #%1</source>
        <translation>Símbolo #%1</translation>
    </message>
    <message>
        <source>From: %1</source>
        <translation>Desde: %1</translation>
    </message>
    <message>
        <source>To: %1</source>
        <translation>Hasta: %1</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Cargando...</translation>
    </message>
    <message>
        <source>No closed positions found</source>
        <translation>No se encontraron posiciones cerradas</translation>
    </message>
    <message>
        <source>%1 trades</source>
        <translation>%1 operaciones</translation>
    </message>
    <message>
        <source>First page</source>
        <translation>Primera página</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>Página anterior</translation>
    </message>
    <message>
        <source>Page %1</source>
        <translation>Página %1</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>Página siguiente</translation>
    </message>
    <message>
        <source>Last page</source>
        <translation>Última página</translation>
    </message>
    <message>
        <source>Showing %1 to %2 of %3 entries</source>
        <translation>Mostrando %1 a %2 de %3 registros</translation>
    </message>
</context>
<context>
    <name>qb::IndicatorList</name>
    <message>
        <source>Limpiar todo</source>
        <translation>Quitar todos</translation>
    </message>
    <message>
        <source>Indicadores</source>
        <translation>Indicadores</translation>
    </message>
    <message>
        <source>En el gráfico</source>
        <translation>En el gráfico</translation>
    </message>
    <message>
        <source>Panel separado</source>
        <translation>Panel separado</translation>
    </message>
    <message>
        <source>%1 activos</source>
        <translation>%1 activos</translation>
    </message>
</context>
<context>
    <name>qb::JournalModel</name>
    <message>
        <source>Time</source>
        <translation>Hora</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Cuenta</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Acción</translation>
    </message>
    <message>
        <source>Symbol</source>
        <translation>Símbolo</translation>
    </message>
    <message>
        <source>Side/Type</source>
        <translation>Dirección/Tipo</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volumen</translation>
    </message>
    <message>
        <source>Price</source>
        <translation>Precio</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Resultado</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>Motivo</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Apertura</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cierre</translation>
    </message>
    <message>
        <source>SL/TP change</source>
        <translation>Cambio de SL/TP</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>Modificación</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelación</translation>
    </message>
    <message>
        <source>Connection</source>
        <translation>Conexión</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Enviada</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Completada</translation>
    </message>
    <message>
        <source>Refused</source>
        <translation>Rechazada</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Desconocido</translation>
    </message>
    <message>
        <source>Already gone</source>
        <translation>Ya no existía</translation>
    </message>
    <message>
        <source>Dropped</source>
        <translation>Descartada</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Conectando</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Conectado</translation>
    </message>
    <message>
        <source>Reconnecting</source>
        <translation>Reconectando</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Desconectado</translation>
    </message>
    <message>
        <source>Synchronised</source>
        <translation>Sincronizado</translation>
    </message>
</context>
<context>
    <name>qb::JournalPanel</name>
    <message>
        <source>No trading activity in this session yet</source>
        <translation>Todavía no hay actividad de trading en esta sesión</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Limpiar</translation>
    </message>
    <message>
        <source>Trading journal</source>
        <translation>Diario de trading</translation>
    </message>
    <message>
        <source>Entries:</source>
        <translation>Entradas:</translation>
    </message>
    <message>
        <source>Copy the selected rows, or the whole journal, as tab-separated text</source>
        <translation>Copia las filas seleccionadas, o todo el diario, como texto separado por tabulaciones</translation>
    </message>
    <message>
        <source>Remove every entry of this session&apos;s journal</source>
        <translation>Elimina todas las entradas del diario de esta sesión</translation>
    </message>
    <message>
        <source>Rows copied to the clipboard: %1</source>
        <translation>Filas copiadas al portapapeles: %1</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>Copiado</translation>
    </message>
</context>
<context>
    <name>qb::Keycaps</name>
    <message>
        <source>⌨ Atajos</source>
        <translation>⌨ Atajos</translation>
    </message>
    <message>
        <source>Atajos</source>
        <translation>Atajos</translation>
    </message>
    <message>
        <source>Atajos de Teclado (%1)</source>
        <translation>Atajos de teclado (%1)</translation>
    </message>
    <message>
        <source>Atajos de Teclado</source>
        <translation>Atajos de teclado</translation>
    </message>
    <message>
        <source>⌨️ Atajos de Teclado </source>
        <translation>⌨️ Atajos de teclado </translation>
    </message>
    <message>
        <source>Cerrar</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source> 📦 Widgets </source>
        <translation> 📦 Paneles </translation>
    </message>
    <message>
        <source> 🎨 Layouts </source>
        <translation> 🎨 Diseños </translation>
    </message>
    <message>
        <source> 🧭 Navegación </source>
        <translation> 🧭 Navegación </translation>
    </message>
    <message>
        <source> ⚙️ General </source>
        <translation> ⚙️ General </translation>
    </message>
    <message>
        <source> 💡 Tip: Presiona %1 en cualquier momento para ver esta ayuda </source>
        <translation> 💡 Consejo: pulse %1 en cualquier momento para ver esta ayuda </translation>
    </message>
</context>
<context>
    <name>qb::Layout</name>
    <message>
        <source>Default Layout</source>
        <translation>Diseño predeterminado</translation>
    </message>
    <message>
        <source>Menú del Sistema</source>
        <translation>Menú</translation>
    </message>
    <message>
        <source>Symbol Book</source>
        <translation>Símbolos</translation>
    </message>
    <message>
        <source>Trade</source>
        <translation>Operar</translation>
    </message>
    <message>
        <source>Positions</source>
        <translation>Posiciones</translation>
    </message>
    <message>
        <source>Orders</source>
        <translation>Órdenes</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Historial</translation>
    </message>
    <message>
        <source>Market Watch</source>
        <translation>Observación del mercado</translation>
    </message>
    <message>
        <source>Symbol Selector</source>
        <translation>Selector de símbolos</translation>
    </message>
    <message>
        <source>Navigator</source>
        <translation>Navegador</translation>
    </message>
    <message>
        <source>Data Window</source>
        <translation>Ventana de datos</translation>
    </message>
    <message>
        <source>Trading Group</source>
        <translation>Grupo de trading</translation>
    </message>
    <message>
        <source>Symbols</source>
        <translation>Símbolos</translation>
    </message>
    <message>
        <source>DOM Panel</source>
        <translation>Profundidad de mercado</translation>
    </message>
    <message>
        <source>Trade Terminal</source>
        <translation>Terminal de operaciones</translation>
    </message>
    <message>
        <source>Trading Journal</source>
        <translation>Diario de trading</translation>
    </message>
    <message>
        <source>Trade History</source>
        <translation>Historial de operaciones</translation>
    </message>
    <message>
        <source>Chart</source>
        <translation>Gráfico</translation>
    </message>
    <message>
        <source>Multi-Chart Panel</source>
        <translation>Panel de varios gráficos</translation>
    </message>
    <message>
        <source>Price Ticker</source>
        <translation>Cinta de precios</translation>
    </message>
    <message>
        <source>Groups</source>
        <translation>Grupos</translation>
    </message>
    <message>
        <source>Cuentas</source>
        <translation>Cuentas</translation>
    </message>
    <message>
        <source>Countries</source>
        <translation>Países</translation>
    </message>
    <message>
        <source>Audit Logs</source>
        <translation>Registro de auditoría</translation>
    </message>
    <message>
        <source>Group Details</source>
        <translation>Detalles del grupo</translation>
    </message>
    <message>
        <source>Roles and Permisions</source>
        <translation>Roles y permisos</translation>
    </message>
    <message>
        <source>Candles</source>
        <translation>Velas</translation>
    </message>
    <message>
        <source>Position Totals</source>
        <translation>Totales de posiciones</translation>
    </message>
    <message>
        <source>Push Notification</source>
        <translation>Notificaciones push</translation>
    </message>
</context>
<context>
    <name>qb::LayoutManager</name>
    <message>
        <source>Layout and theme menu</source>
        <translation>Menú de diseño y tema</translation>
    </message>
    <message>
        <source>Layout</source>
        <translation>Diseño</translation>
    </message>
    <message>
        <source>🎨 Temas</source>
        <translation>🎨 Temas</translation>
    </message>
    <message>
        <source>Auto-detectar tema del sistema</source>
        <translation>Seguir el tema del sistema</translation>
    </message>
    <message>
        <source>Trading</source>
        <translation>Trading</translation>
    </message>
    <message>
        <source>Confirm before closing a position</source>
        <translation>Confirmar antes de cerrar una posición</translation>
    </message>
    <message>
        <source>Guardar Layout</source>
        <translation>Guardar diseño</translation>
    </message>
    <message>
        <source>Layouts Guardados</source>
        <translation>Diseños guardados</translation>
    </message>
    <message>
        <source>Sin layouts guardados</source>
        <translation>No hay diseños guardados</translation>
    </message>
    <message>
        <source>Layout por Defecto</source>
        <translation>Diseño predeterminado</translation>
    </message>
    <message>
        <source>Reset Completo</source>
        <translation>Restablecer todo</translation>
    </message>
    <message>
        <source>Nombre del layout...</source>
        <translation>Nombre del diseño...</translation>
    </message>
    <message>
        <source>Nombre del layout</source>
        <translation>Nombre del diseño</translation>
    </message>
    <message>
        <source> Cancelar </source>
        <translation> Cancelar </translation>
    </message>
    <message>
        <source> Guardar </source>
        <translation> Guardar </translation>
    </message>
</context>
<context>
    <name>qb::LocalStorage</name>
    <message>
        <source>Could not read saved settings: %1. Defaults are shown for now and your saved settings are left as they are.</source>
        <translation>No se pudo leer la configuración guardada: %1. Por ahora se muestran los valores predeterminados y su configuración guardada no se modifica.</translation>
    </message>
    <message>
        <source>Could not save settings: %1</source>
        <translation>No se pudo guardar la configuración: %1</translation>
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
    <name>qb::ModifyOrderDialog</name>
    <message>
        <source>💡 Changes will be applied immediately</source>
        <translation>💡 Los cambios se aplicarán de inmediato</translation>
    </message>
    <message>
        <source>Save Changes</source>
        <translation>Guardar cambios</translation>
    </message>
    <message>
        <source>Modify Order</source>
        <translation>Modificar orden</translation>
    </message>
    <message>
        <source>Order #%1</source>
        <translation>Orden #%1</translation>
    </message>
    <message>
        <source>Current Bid</source>
        <translation>Bid actual</translation>
    </message>
    <message>
        <source>Current Ask</source>
        <translation>Ask actual</translation>
    </message>
    <message>
        <source>Limit Price</source>
        <translation>Precio límite</translation>
    </message>
    <message>
        <source>Stop Price</source>
        <translation>Precio stop</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>%1 down</source>
        <translation>%1: bajar</translation>
    </message>
    <message>
        <source>%1 up</source>
        <translation>%1: subir</translation>
    </message>
    <message>
        <source>Enter limit price</source>
        <translation>Introduzca el precio límite</translation>
    </message>
    <message>
        <source>Enter stop price</source>
        <translation>Introduzca el precio stop</translation>
    </message>
    <message>
        <source>Current: %1</source>
        <translation>Actual: %1</translation>
    </message>
    <message>
        <source>Saving…</source>
        <translation>Guardando…</translation>
    </message>
    <message>
        <source>Invalid price format</source>
        <translation>Formato de precio no válido</translation>
    </message>
    <message>
        <source>Limit price must be below current Ask (%1)</source>
        <translation>El precio límite debe ser inferior al Ask actual (%1)</translation>
    </message>
    <message>
        <source>Limit price must be above current Bid (%1)</source>
        <translation>El precio límite debe ser superior al Bid actual (%1)</translation>
    </message>
    <message>
        <source>Stop price must be above current Ask (%1)</source>
        <translation>El precio stop debe ser superior al Ask actual (%1)</translation>
    </message>
    <message>
        <source>Stop price must be below current Bid (%1)</source>
        <translation>El precio stop debe ser inferior al Bid actual (%1)</translation>
    </message>
</context>
<context>
    <name>qb::MultiChartPanel</name>
    <message>
        <source>Agrega gráficos</source>
        <translation>Añadir gráficos</translation>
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
    <name>qb::NotificationService</name>
    <message>
        <source>Success</source>
        <translation>Correcto</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Información</translation>
    </message>
    <message>
        <source>Warn</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>Validation errors</source>
        <translation>Errores de validación</translation>
    </message>
    <message>
        <source>Errors</source>
        <translation>Errores</translation>
    </message>
    <message>
        <source>An unexpected error occurred.</source>
        <translation>Se ha producido un error inesperado.</translation>
    </message>
    <message>
        <source>Do you want to continue?</source>
        <translation>¿Desea continuar?</translation>
    </message>
    <message>
        <source>Confirmation required</source>
        <translation>Se necesita confirmación</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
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
        <translation>Orden de mercado: se ejecuta de inmediato al precio actual de mercado</translation>
    </message>
    <message>
        <source>LMT</source>
        <translation>LMT</translation>
    </message>
    <message>
        <source>Limit Order - Executes only at specified price or better</source>
        <translation>Orden Limit: se ejecuta solo al precio indicado o mejor</translation>
    </message>
    <message>
        <source>STP</source>
        <translation>STP</translation>
    </message>
    <message>
        <source>Stop Order - Triggers when price reaches stop level</source>
        <translation>Orden Stop: se activa cuando el precio alcanza el nivel stop</translation>
    </message>
    <message>
        <source>S/L</source>
        <translation>S/L</translation>
    </message>
    <message>
        <source>Stop Limit - Triggers at stop price, executes at limit price</source>
        <translation>Stop Limit: se activa al precio stop y se ejecuta al precio límite</translation>
    </message>
    <message>
        <source>One-click trading</source>
        <translation>Trading con un clic</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volumen</translation>
    </message>
    <message>
        <source>⏸ Price not live</source>
        <translation>⏸ Precio no actualizado</translation>
    </message>
    <message>
        <source>Limit Price</source>
        <translation>Precio límite</translation>
    </message>
    <message>
        <source>Enter the limit price for your order</source>
        <translation>Introduzca el precio límite de su orden</translation>
    </message>
    <message>
        <source>Stop Price</source>
        <translation>Precio stop</translation>
    </message>
    <message>
        <source>Enter the stop price to trigger your order</source>
        <translation>Introduzca el precio stop que activará su orden</translation>
    </message>
    <message>
        <source>Set volume to %1 lots</source>
        <translation>Fijar el volumen en %1 lotes</translation>
    </message>
    <message>
        <source>SELL</source>
        <translation>VENDER</translation>
    </message>
    <message>
        <source>SELL %1</source>
        <translation>VENTA %1</translation>
    </message>
    <message>
        <source>BUY</source>
        <translation>COMPRAR</translation>
    </message>
    <message>
        <source>BUY %1</source>
        <translation>COMPRA %1</translation>
    </message>
    <message>
        <source>Sell %1 at %2</source>
        <translation>Vender %1 a %2</translation>
    </message>
    <message>
        <source>Buy %1 at %2</source>
        <translation>Comprar %1 a %2</translation>
    </message>
</context>
<context>
    <name>qb::OptionalUpdateModal</name>
    <message>
        <source>⬇ Actualizar ahora</source>
        <translation>⬇ Actualizar ahora</translation>
    </message>
    <message>
        <source>Recordar luego</source>
        <translation>Recordármelo más tarde</translation>
    </message>
    <message>
        <source>Nueva versión disponible</source>
        <translation>Nueva versión disponible</translation>
    </message>
    <message>
        <source>Cerrar</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Versión %1 disponible</source>
        <translation>Versión %1 disponible</translation>
    </message>
    <message>
        <source>Versión actual: %1</source>
        <translation>Versión actual: %1</translation>
    </message>
    <message>
        <source>Se ha publicado una nueva versión de la aplicación. Puedes actualizar ahora o recordarlo más tarde.</source>
        <translation>Se ha publicado una nueva versión de la aplicación. Puede actualizar ahora o recordarlo más tarde.</translation>
    </message>
    <message>
        <source>Actualizar ahora</source>
        <translation>Actualizar ahora</translation>
    </message>
</context>
<context>
    <name>qb::OrderOutcomes</name>
    <message>
        <source>close of position #%1</source>
        <translation>cierre de la posición #%1</translation>
    </message>
    <message>
        <source>cancel of order #%1</source>
        <translation>cancelación de la orden #%1</translation>
    </message>
    <message>
        <source>change of order #%1</source>
        <translation>modificación de la orden #%1</translation>
    </message>
    <message>
        <source>SL/TP of position #%1</source>
        <translation>SL/TP de la posición #%1</translation>
    </message>
    <message>
        <source>Sent — outcome unknown, checking…</source>
        <translation>Enviada: resultado desconocido, comprobando…</translation>
    </message>
</context>
<context>
    <name>qb::OrderStore</name>
    <message>
        <source>The server&apos;s answer has no list of orders</source>
        <translation>La respuesta del servidor no incluye la lista de órdenes</translation>
    </message>
    <message>
        <source>The server&apos;s answer has no list of positions</source>
        <translation>La respuesta del servidor no trae la lista de posiciones</translation>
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
        <translation>Tipo de orden:</translation>
    </message>
    <message>
        <source>%1 down</source>
        <translation>%1: bajar</translation>
    </message>
    <message>
        <source>%1 up</source>
        <translation>%1: subir</translation>
    </message>
    <message>
        <source>Volume:</source>
        <translation>Volumen:</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volumen</translation>
    </message>
    <message>
        <source>Limit Price:</source>
        <translation>Precio límite:</translation>
    </message>
    <message>
        <source>Limit Price</source>
        <translation>Precio límite</translation>
    </message>
    <message>
        <source>Stop Price:</source>
        <translation>Precio stop:</translation>
    </message>
    <message>
        <source>Stop Price</source>
        <translation>Precio stop</translation>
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
        <translation>Ningún símbolo seleccionado</translation>
    </message>
    <message>
        <source>Chart #%1</source>
        <translation>Gráfico #%1</translation>
    </message>
    <message>
        <source>lots</source>
        <translation>lotes</translation>
    </message>
    <message>
        <source>⏸ Price not live: waiting for the next tick</source>
        <translation>⏸ Precio no actualizado en tiempo real: esperando el siguiente tick</translation>
    </message>
    <message>
        <source>⏸ Price not live: connection lost</source>
        <translation>⏸ Precio no actualizado en tiempo real: conexión perdida</translation>
    </message>
    <message>
        <source>SELL</source>
        <translation>VENDER</translation>
    </message>
    <message>
        <source>BUY</source>
        <translation>COMPRAR</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a price or a volume</source>
        <translation>«%1» no es un precio ni un volumen</translation>
    </message>
    <message>
        <source>Enter a volume</source>
        <translation>Introduzca un volumen</translation>
    </message>
    <message>
        <source>Order Failed</source>
        <translation>Orden fallida</translation>
    </message>
</context>
<context>
    <name>qb::OrderTypes</name>
    <message>
        <source>BUY MARKET</source>
        <translation>COMPRA A MERCADO</translation>
    </message>
    <message>
        <source>BUY LIMIT</source>
        <translation>COMPRA LIMIT</translation>
    </message>
    <message>
        <source>BUY STOP</source>
        <translation>COMPRA STOP</translation>
    </message>
    <message>
        <source>BUY STOP LIMIT</source>
        <translation>COMPRA STOP LIMIT</translation>
    </message>
    <message>
        <source>BUY UNKNOWN</source>
        <translation>COMPRA (TIPO DESCONOCIDO)</translation>
    </message>
    <message>
        <source>SELL MARKET</source>
        <translation>VENTA A MERCADO</translation>
    </message>
    <message>
        <source>SELL LIMIT</source>
        <translation>VENTA LIMIT</translation>
    </message>
    <message>
        <source>SELL STOP</source>
        <translation>VENTA STOP</translation>
    </message>
    <message>
        <source>SELL STOP LIMIT</source>
        <translation>VENTA STOP LIMIT</translation>
    </message>
    <message>
        <source>SELL UNKNOWN</source>
        <translation>VENTA (TIPO DESCONOCIDO)</translation>
    </message>
    <message>
        <source>BUY</source>
        <translation>COMPRA</translation>
    </message>
    <message>
        <source>SELL</source>
        <translation>VENTA</translation>
    </message>
    <message>
        <source>Market</source>
        <translation>Mercado</translation>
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
        <translation>Desconocido</translation>
    </message>
</context>
<context>
    <name>qb::OrdersModel</name>
    <message>
        <source>Symbol</source>
        <translation>Símbolo</translation>
    </message>
    <message>
        <source>Order ID</source>
        <translation>ID de orden</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Creada</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Side</source>
        <translation>Dirección</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volumen</translation>
    </message>
    <message>
        <source>Limit Price</source>
        <translation>Precio límite</translation>
    </message>
    <message>
        <source>Stop Price</source>
        <translation>Precio stop</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Estado</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Acciones</translation>
    </message>
    <message>
        <source>Pending</source>
        <translation>Pendiente</translation>
    </message>
    <message>
        <source>Modify or cancel</source>
        <translation>Modificar o cancelar</translation>
    </message>
</context>
<context>
    <name>qb::OrdersPanel</name>
    <message>
        <source>Total Orders:</source>
        <translation>Total de órdenes:</translation>
    </message>
    <message>
        <source>Buy Orders:</source>
        <translation>Órdenes de compra:</translation>
    </message>
    <message>
        <source>Sell Orders:</source>
        <translation>Órdenes de venta:</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Actualizar</translation>
    </message>
    <message>
        <source>Pending orders</source>
        <translation>Órdenes pendientes</translation>
    </message>
    <message>
        <source>Refresh Orders</source>
        <translation>Actualizar órdenes</translation>
    </message>
    <message>
        <source>User not authenticated</source>
        <translation>Usuario no autenticado</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>%1 orders loaded</source>
        <translation>%1 órdenes cargadas</translation>
    </message>
    <message>
        <source>Refreshed</source>
        <translation>Actualizado</translation>
    </message>
    <message>
        <source>Failed to load orders</source>
        <translation>No se pudieron cargar las órdenes</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>⏳ Loading Orders</source>
        <translation>⏳ Cargando órdenes</translation>
    </message>
    <message>
        <source>Fetching pending orders...</source>
        <translation>Obteniendo las órdenes pendientes...</translation>
    </message>
    <message>
        <source>❌ Error</source>
        <translation>❌ Error</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Cargando...</translation>
    </message>
    <message>
        <source>No pending orders</source>
        <translation>No hay órdenes pendientes</translation>
    </message>
    <message>
        <source>Your pending orders will appear here</source>
        <translation>Sus órdenes pendientes aparecerán aquí</translation>
    </message>
    <message>
        <source>Refreshing…</source>
        <translation>Actualizando…</translation>
    </message>
    <message>
        <source>Modify Order</source>
        <translation>Modificar orden</translation>
    </message>
    <message>
        <source>Modify Order #%1</source>
        <translation>Modificar orden #%1</translation>
    </message>
    <message>
        <source>Cancel Order</source>
        <translation>Cancelar orden</translation>
    </message>
    <message>
        <source>Cancel Order #%1</source>
        <translation>Cancelar orden #%1</translation>
    </message>
    <message>
        <source>🔄 Synchronising…</source>
        <translation>🔄 Sincronizando…</translation>
    </message>
    <message>
        <source>Catching up with the server after the reconnection</source>
        <translation>Poniéndose al día con el servidor tras la reconexión</translation>
    </message>
</context>
<context>
    <name>qb::PanelCatalog</name>
    <message>
        <source>Component &quot;%1&quot; not found in catalog</source>
        <translation>No se encontró el componente &quot;%1&quot; en el catálogo</translation>
    </message>
    <message>
        <source> Available: %1</source>
        <translation> Disponibles: %1</translation>
    </message>
    <message>
        <source>Coming soon to this workspace.</source>
        <translation>Próximamente en este espacio de trabajo.</translation>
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
    <name>qb::PositionsModel</name>
    <message>
        <source>Symbol</source>
        <translation>Símbolo</translation>
    </message>
    <message>
        <source>Ticket</source>
        <translation>Ticket</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Hora</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volumen</translation>
    </message>
    <message>
        <source>Entry Price</source>
        <translation>Precio de entrada</translation>
    </message>
    <message>
        <source>Current Price</source>
        <translation>Precio actual</translation>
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
        <translation>Comisión</translation>
    </message>
    <message>
        <source>Profit</source>
        <translation>Beneficio</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Close Position</source>
        <translation>Cerrar posición</translation>
    </message>
    <message>
        <source>Closing…</source>
        <translation>Cerrando…</translation>
    </message>
</context>
<context>
    <name>qb::PositionsPanel</name>
    <message>
        <source>Balance:</source>
        <translation>Saldo:</translation>
    </message>
    <message>
        <source>Equity:</source>
        <translation>Capital:</translation>
    </message>
    <message>
        <source>Margin:</source>
        <translation>Margen:</translation>
    </message>
    <message>
        <source>Free Margin:</source>
        <translation>Margen libre:</translation>
    </message>
    <message>
        <source>Margin Level:</source>
        <translation>Nivel de margen:</translation>
    </message>
    <message>
        <source>Open Positions:</source>
        <translation>Posiciones abiertas:</translation>
    </message>
    <message>
        <source>Total P&amp;L:</source>
        <translation>P/G total:</translation>
    </message>
    <message>
        <source>Open positions</source>
        <translation>Posiciones abiertas</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Conectando</translation>
    </message>
    <message>
        <source>⏳ Sent — outcome unknown, checking…</source>
        <translation>⏳ Enviada: resultado desconocido, comprobando…</translation>
    </message>
    <message>
        <source>Send again</source>
        <translation>Volver a enviar</translation>
    </message>
    <message>
        <source>Send again %1</source>
        <translation>Volver a enviar %1</translation>
    </message>
    <message>
        <source>Sends the same order again: the server executes it at most once</source>
        <translation>Envía de nuevo la misma orden: el servidor la ejecuta como máximo una vez</translation>
    </message>
    <message>
        <source>⏳ Loading Positions</source>
        <translation>⏳ Cargando posiciones</translation>
    </message>
    <message>
        <source>Fetching initial positions snapshot...</source>
        <translation>Obteniendo la instantánea inicial de posiciones...</translation>
    </message>
    <message>
        <source>⚠️ Disconnected</source>
        <translation>⚠️ Desconectado</translation>
    </message>
    <message>
        <source>Waiting for WebSocket connection...</source>
        <translation>Esperando la conexión WebSocket...</translation>
    </message>
    <message>
        <source>⚠️ PnL Data Stale</source>
        <translation>⚠️ Datos de P/G desactualizados</translation>
    </message>
    <message>
        <source>Real-time updates may be delayed (%1s ago)</source>
        <translation>Las actualizaciones en tiempo real pueden llegar con retraso (hace %1 s)</translation>
    </message>
    <message>
        <source>No open positions</source>
        <translation>No hay posiciones abiertas</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Conectando...</translation>
    </message>
    <message>
        <source>● Live Updates</source>
        <translation>● Actualizaciones en directo</translation>
    </message>
    <message>
        <source>● No Updates</source>
        <translation>● Sin actualizaciones</translation>
    </message>
    <message>
        <source>Last update: %1</source>
        <translation>Última actualización: %1</translation>
    </message>
    <message>
        <source>● Fresh (%1ms)</source>
        <translation>● Al día (%1 ms)</translation>
    </message>
    <message>
        <source>● Delayed (%1ms)</source>
        <translation>● Con retraso (%1 ms)</translation>
    </message>
    <message>
        <source>● Stale (%1ms)</source>
        <translation>● Desactualizado (%1 ms)</translation>
    </message>
    <message>
        <source>User not authenticated</source>
        <translation>Usuario no autenticado</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>Fetching latest positions...</source>
        <translation>Obteniendo las últimas posiciones...</translation>
    </message>
    <message>
        <source>Reloading</source>
        <translation>Recargando</translation>
    </message>
    <message>
        <source>%1 positions loaded</source>
        <translation>%1 posiciones cargadas</translation>
    </message>
    <message>
        <source>Reloaded</source>
        <translation>Recargado</translation>
    </message>
    <message>
        <source>Failed to reload positions</source>
        <translation>No se pudieron recargar las posiciones</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>%1 is not available on this account</source>
        <translation>%1 no está disponible en esta cuenta</translation>
    </message>
    <message>
        <source>Position #%1 shown on chart</source>
        <translation>Posición #%1 mostrada en el gráfico</translation>
    </message>
    <message>
        <source>Position Displayed</source>
        <translation>Posición mostrada</translation>
    </message>
    <message>
        <source>Mostrar en Gráfico</source>
        <translation>Mostrar en el gráfico</translation>
    </message>
    <message>
        <source>Editar SL/TP</source>
        <translation>Editar SL/TP</translation>
    </message>
    <message>
        <source>Cerrar Posición</source>
        <translation>Cerrar posición</translation>
    </message>
    <message>
        <source>Recargar Posiciones</source>
        <translation>Recargar posiciones</translation>
    </message>
    <message>
        <source>🔄 Synchronising…</source>
        <translation>🔄 Sincronizando…</translation>
    </message>
    <message>
        <source>Catching up with the server after the reconnection</source>
        <translation>Poniéndose al día con el servidor tras la reconexión</translation>
    </message>
</context>
<context>
    <name>qb::SessionGate</name>
    <message>
        <source>Log in from the main window</source>
        <translation>Inicie sesión desde la ventana principal</translation>
    </message>
    <message>
        <source>Switch accounts from the main window</source>
        <translation>Cambie de cuenta desde la ventana principal</translation>
    </message>
    <message>
        <source>Log out from the main window</source>
        <translation>Cierre la sesión desde la ventana principal</translation>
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
    <name>qb::Shortcuts</name>
    <message>
        <source>Abrir Trade Terminal</source>
        <translation>Abrir el terminal de operaciones</translation>
    </message>
    <message>
        <source>Abrir Positions</source>
        <translation>Abrir Posiciones</translation>
    </message>
    <message>
        <source>Abrir Historical</source>
        <translation>Abrir Historial</translation>
    </message>
    <message>
        <source>Abrir Trading Journal</source>
        <translation>Abrir el diario de trading</translation>
    </message>
    <message>
        <source>Symbol Selector</source>
        <translation>Selector de símbolos</translation>
    </message>
    <message>
        <source>Abrir Navigator</source>
        <translation>Abrir el navegador</translation>
    </message>
    <message>
        <source>Abrir DOM Panel</source>
        <translation>Abrir la profundidad de mercado</translation>
    </message>
    <message>
        <source>Symbol Book</source>
        <translation>Lista de símbolos</translation>
    </message>
    <message>
        <source>Abrir Multi-Chart Panel</source>
        <translation>Abrir el panel de varios gráficos</translation>
    </message>
    <message>
        <source>Abrir Login</source>
        <translation>Abrir el inicio de sesión</translation>
    </message>
    <message>
        <source>Guardar Layout Actual</source>
        <translation>Guardar el diseño actual</translation>
    </message>
    <message>
        <source>Guardar Layout</source>
        <translation>Guardar diseño</translation>
    </message>
    <message>
        <source>Nombre del layout:</source>
        <translation>Nombre del diseño:</translation>
    </message>
    <message>
        <source>Resetear a Layout por Defecto</source>
        <translation>Restablecer el diseño predeterminado</translation>
    </message>
    <message>
        <source>¿Resetear al layout por defecto?</source>
        <translation>¿Restablecer el diseño predeterminado?</translation>
    </message>
    <message>
        <source>Cerrar Tab/Ventana Activa</source>
        <translation>Cerrar la pestaña o ventana activa</translation>
    </message>
    <message>
        <source>Siguiente Tab</source>
        <translation>Pestaña siguiente</translation>
    </message>
    <message>
        <source>Tab Anterior</source>
        <translation>Pestaña anterior</translation>
    </message>
    <message>
        <source>Mostrar Todos los Atajos</source>
        <translation>Mostrar todos los atajos</translation>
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
    <message>
        <source>Powered by Quorbex Charts</source>
        <translation>Con la tecnología de Quorbex Charts</translation>
    </message>
    <message>
        <source>🔌
Not connected to market data</source>
        <translation>🔌
Sin conexión a los datos de mercado</translation>
    </message>
    <message>
        <source>🚫 Ocultar Ask/Bid</source>
        <translation>🚫 Ocultar Ask/Bid</translation>
    </message>
    <message>
        <source>👁 Mostrar Ask/Bid</source>
        <translation>👁 Mostrar Ask/Bid</translation>
    </message>
    <message>
        <source>Ir a las últimas velas</source>
        <translation>Ir a las últimas velas</translation>
    </message>
    <message>
        <source>Select Symbol</source>
        <translation>Seleccione un símbolo</translation>
    </message>
    <message>
        <source>📊 Indicadores</source>
        <translation>📊 Indicadores</translation>
    </message>
    <message>
        <source>Indicadores Técnicos</source>
        <translation>Indicadores técnicos</translation>
    </message>
    <message>
        <source>Indicadores</source>
        <translation>Indicadores</translation>
    </message>
    <message>
        <source>📈 Nueva orden</source>
        <translation>📈 Nueva orden</translation>
    </message>
    <message>
        <source>Abrir Operación</source>
        <translation>Abrir una operación</translation>
    </message>
    <message>
        <source>Nueva orden</source>
        <translation>Nueva orden</translation>
    </message>
    <message>
        <source>⚡ 1-Click</source>
        <translation>⚡ 1 clic</translation>
    </message>
    <message>
        <source>Operación a 1 Click</source>
        <translation>Trading con un clic</translation>
    </message>
    <message>
        <source>1-Click</source>
        <translation>1 clic</translation>
    </message>
    <message>
        <source>📈
%1 • %2
Chart #%3
Waiting for candle data...</source>
        <translation>📈
%1 • %2
Gráfico #%3
Esperando datos de velas...</translation>
    </message>
    <message>
        <source>%1 activos</source>
        <translation>%1 activos</translation>
    </message>
    <message>
        <source>Chart %1 %2</source>
        <translation>Gráfico %1 %2</translation>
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
    <name>qb::SymbolBookPanel</name>
    <message>
        <source>No symbols found</source>
        <translation>No se encontraron símbolos</translation>
    </message>
    <message>
        <source>Try adjusting your search query</source>
        <translation>Pruebe a ajustar su búsqueda</translation>
    </message>
    <message>
        <source>Search symbols...</source>
        <translation>Buscar símbolos...</translation>
    </message>
    <message>
        <source>Search symbols</source>
        <translation>Buscar símbolos</translation>
    </message>
    <message>
        <source>Loading symbols</source>
        <translation>Cargando símbolos</translation>
    </message>
    <message>
        <source>Spread</source>
        <translation>Spread</translation>
    </message>
    <message>
        <source>Symbol Book</source>
        <translation>Lista de símbolos</translation>
    </message>
    <message>
        <source>Removed from favorites</source>
        <translation>Eliminado de favoritos</translation>
    </message>
    <message>
        <source>Added to favorites</source>
        <translation>Añadido a favoritos</translation>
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
        <translation>Favorito</translation>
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
    <name>qb::SymbolRow</name>
    <message>
        <source>Remove from favorites</source>
        <translation>Eliminar de favoritos</translation>
    </message>
    <message>
        <source>Add to favorites</source>
        <translation>Añadir a favoritos</translation>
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
        <translation>Seleccionar símbolo</translation>
    </message>
    <message>
        <source>Choose a symbol</source>
        <translation>Elija un símbolo</translation>
    </message>
    <message>
        <source>Search symbols...</source>
        <translation>Buscar símbolos...</translation>
    </message>
    <message>
        <source>Search symbols</source>
        <translation>Buscar símbolos</translation>
    </message>
    <message>
        <source>Sprd</source>
        <translation>Sprd</translation>
    </message>
    <message>
        <source>Symbols</source>
        <translation>Símbolos</translation>
    </message>
</context>
<context>
    <name>qb::SymbolSelectorPanel</name>
    <message>
        <source>Buscar símbolo...</source>
        <translation>Buscar símbolo...</translation>
    </message>
    <message>
        <source>Buscar símbolo</source>
        <translation>Buscar símbolo</translation>
    </message>
    <message>
        <source>Cargando símbolos...</source>
        <translation>Cargando símbolos...</translation>
    </message>
    <message>
        <source>Sprd</source>
        <translation>Sprd</translation>
    </message>
    <message>
        <source>Symbols</source>
        <translation>Símbolos</translation>
    </message>
    <message>
        <source>No se encontraron símbolos</source>
        <translation>No se encontraron símbolos</translation>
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
        <translation>Operar</translation>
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
        <translation>Historial</translation>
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
    <message>
        <source>No hay tabs abiertas</source>
        <translation>No hay pestañas abiertas</translation>
    </message>
    <message>
        <source>Abre pestañas desde el menú del sistema</source>
        <translation>Abra pestañas desde el menú del sistema</translation>
    </message>
    <message>
        <source>Anclar</source>
        <translation>Anclar</translation>
    </message>
    <message>
        <source> Duplicar </source>
        <translation> Duplicar </translation>
    </message>
    <message>
        <source> Abrir en ventana </source>
        <translation> Abrir en ventana </translation>
    </message>
    <message>
        <source> Cerrar </source>
        <translation> Cerrar </translation>
    </message>
    <message>
        <source>%1 (Copy)</source>
        <translation>%1 (copia)</translation>
    </message>
</context>
<context>
    <name>qb::Theme</name>
    <message>
        <source>Light</source>
        <translation>Claro</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Oscuro</translation>
    </message>
    <message>
        <source>Ocean</source>
        <translation>Océano</translation>
    </message>
    <message>
        <source>Sunset</source>
        <translation>Atardecer</translation>
    </message>
</context>
<context>
    <name>qb::TradingDesk</name>
    <message>
        <source>Position Already Closed</source>
        <translation>Posición ya cerrada</translation>
    </message>
    <message>
        <source>Order Filled</source>
        <translation>Orden ejecutada</translation>
    </message>
    <message>
        <source>Order No Longer Pending</source>
        <translation>La orden ya no está pendiente</translation>
    </message>
    <message>
        <source>Order still being checked</source>
        <translation>Orden aún en comprobación</translation>
    </message>
    <message>
        <source>An order for %1 %2 is still being checked. Send another?</source>
        <translation>Una orden de %1 %2 aún se está comprobando. ¿Enviar otra?</translation>
    </message>
    <message>
        <source>Send another</source>
        <translation>Enviar otra</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Close position</source>
        <translation>Cerrar posición</translation>
    </message>
    <message>
        <source>Close %1 %2 %3 #%4?</source>
        <translation>¿Cerrar %1 %2 %3 #%4?</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Don&apos;t ask again</source>
        <translation>No volver a preguntar</translation>
    </message>
    <message>
        <source>Failed to open trade</source>
        <translation>No se pudo abrir la operación</translation>
    </message>
    <message>
        <source>Failed to close position</source>
        <translation>No se pudo cerrar la posición</translation>
    </message>
    <message>
        <source>Failed to update SL/TP</source>
        <translation>No se pudo actualizar el SL/TP</translation>
    </message>
    <message>
        <source>Failed to modify order</source>
        <translation>No se pudo modificar la orden</translation>
    </message>
    <message>
        <source>Failed to cancel order</source>
        <translation>No se pudo cancelar la orden</translation>
    </message>
    <message>
        <source>Order Failed</source>
        <translation>Orden fallida</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Not sent: the account has changed</source>
        <translation>No enviada: la cuenta ha cambiado</translation>
    </message>
    <message>
        <source>Not sent: position #%1 belongs to another account</source>
        <translation>No enviada: la posición #%1 pertenece a otra cuenta</translation>
    </message>
    <message>
        <source>Not sent: order #%1 belongs to another account</source>
        <translation>No enviada: la orden #%1 pertenece a otra cuenta</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>Bought %1 %2 at %3</source>
        <translation>Compra de %1 %2 ejecutada a %3</translation>
    </message>
    <message>
        <source>Sold %1 %2 at %3</source>
        <translation>Venta de %1 %2 ejecutada a %3</translation>
    </message>
    <message>
        <source>Order #%1 placed: %2 %3 %4 at %5</source>
        <translation>Orden #%1 colocada: %2 %3 %4 a %5</translation>
    </message>
    <message>
        <source>Order #%1 placed: %2 %3 %4</source>
        <translation>Orden #%1 colocada: %2 %3 %4</translation>
    </message>
    <message>
        <source>Order Placed</source>
        <translation>Orden colocada</translation>
    </message>
    <message>
        <source>Position Closed</source>
        <translation>Posición cerrada</translation>
    </message>
    <message>
        <source>Closed %1 of position #%2</source>
        <translation>Cerrados %1 de la posición #%2</translation>
    </message>
    <message>
        <source>Position #%1 closed successfully</source>
        <translation>Posición #%1 cerrada correctamente</translation>
    </message>
    <message>
        <source>Updated</source>
        <translation>Actualizado</translation>
    </message>
    <message>
        <source>Stop Loss updated to %1</source>
        <translation>Stop Loss actualizado a %1</translation>
    </message>
    <message>
        <source>Take Profit updated to %1</source>
        <translation>Take Profit actualizado a %1</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Correcto</translation>
    </message>
    <message>
        <source>SL/TP updated successfully</source>
        <translation>SL/TP actualizados correctamente</translation>
    </message>
    <message>
        <source>Order Modified</source>
        <translation>Orden modificada</translation>
    </message>
    <message>
        <source>Order #%1 has been updated</source>
        <translation>La orden #%1 se ha actualizado</translation>
    </message>
    <message>
        <source>Order Cancelled</source>
        <translation>Orden cancelada</translation>
    </message>
    <message>
        <source>Order #%1 has been cancelled</source>
        <translation>La orden #%1 se ha cancelado</translation>
    </message>
    <message>
        <source>Filled</source>
        <translation>Ejecutada</translation>
    </message>
    <message>
        <source>%1 (position #%2)</source>
        <translation>%1 (posición #%2)</translation>
    </message>
    <message>
        <source>Placed</source>
        <translation>Colocada</translation>
    </message>
    <message>
        <source>%1 (order #%2)</source>
        <translation>%1 (orden #%2)</translation>
    </message>
    <message>
        <source>Not executed</source>
        <translation>No ejecutada</translation>
    </message>
    <message>
        <source>Position #%1 closed</source>
        <translation>Posición #%1 cerrada</translation>
    </message>
    <message>
        <source>Position #%1 is still open</source>
        <translation>La posición #%1 sigue abierta</translation>
    </message>
    <message>
        <source>Order #%1 cancelled</source>
        <translation>Orden #%1 cancelada</translation>
    </message>
    <message>
        <source>Order #%1 is still pending</source>
        <translation>La orden #%1 sigue pendiente</translation>
    </message>
    <message>
        <source>SL/TP of position #%1 updated</source>
        <translation>SL/TP de la posición #%1 actualizados</translation>
    </message>
    <message>
        <source>Position #%1 was closed by its stop loss first</source>
        <translation>La posición #%1 ya se había cerrado por su stop loss</translation>
    </message>
    <message>
        <source>Position #%1 was closed by its take profit first</source>
        <translation>La posición #%1 ya se había cerrado por su take profit</translation>
    </message>
    <message>
        <source>Position #%1 was stopped out first</source>
        <translation>La posición #%1 ya se había cerrado por stop out</translation>
    </message>
    <message>
        <source>Position #%1 had already been closed</source>
        <translation>La posición #%1 ya estaba cerrada</translation>
    </message>
    <message>
        <source>Position #%1 is no longer open</source>
        <translation>La posición #%1 ya no está abierta</translation>
    </message>
    <message>
        <source>Order #%1 was filled first</source>
        <translation>La orden #%1 ya se había ejecutado</translation>
    </message>
    <message>
        <source>Order #%1 was filled first: position #%2 is open</source>
        <translation>La orden #%1 ya se había ejecutado: la posición #%2 está abierta</translation>
    </message>
    <message>
        <source>Order #%1 had already been cancelled</source>
        <translation>La orden #%1 ya estaba cancelada</translation>
    </message>
    <message>
        <source>Order #%1 had expired</source>
        <translation>La orden #%1 había vencido</translation>
    </message>
    <message>
        <source>Order #%1 had been rejected</source>
        <translation>La orden #%1 había sido rechazada</translation>
    </message>
    <message>
        <source>Order #%1 is no longer pending</source>
        <translation>La orden #%1 ya no está pendiente</translation>
    </message>
</context>
<context>
    <name>qb::TradingJournal</name>
    <message>
        <source>Not executed</source>
        <translation>No ejecutada</translation>
    </message>
    <message>
        <source>Answer lost; checking the outcome</source>
        <translation>Respuesta perdida; comprobando el resultado</translation>
    </message>
    <message>
        <source>Answered after an account change; not applied here</source>
        <translation>Respondida tras un cambio de cuenta; no se aplica aquí</translation>
    </message>
    <message>
        <source>Not sent: the account has changed</source>
        <translation>No enviada: la cuenta ha cambiado</translation>
    </message>
    <message>
        <source>%1 (found later)</source>
        <translation>%1 (conocido después)</translation>
    </message>
    <message>
        <source>Attempt %1</source>
        <translation>Intento %1</translation>
    </message>
    <message>
        <source>removed</source>
        <translation>eliminado</translation>
    </message>
    <message>
        <source>unchanged</source>
        <translation>sin cambios</translation>
    </message>
    <message>
        <source>SL %1, TP %2</source>
        <translation>SL %1, TP %2</translation>
    </message>
    <message>
        <source>Sent again with its own client order id</source>
        <translation>Reenviada con su propio ID de orden de cliente</translation>
    </message>
    <message>
        <source>Part of the position</source>
        <translation>Parte de la posición</translation>
    </message>
    <message>
        <source>Filled</source>
        <translation>Ejecutada</translation>
    </message>
    <message>
        <source>Filled, position #%1</source>
        <translation>Ejecutada, posición #%1</translation>
    </message>
    <message>
        <source>Order #%1 placed</source>
        <translation>Orden #%1 colocada</translation>
    </message>
    <message>
        <source>Closed %1 of position #%2</source>
        <translation>Cerrados %1 de la posición #%2</translation>
    </message>
    <message>
        <source>Position #%1 closed</source>
        <translation>Posición #%1 cerrada</translation>
    </message>
    <message>
        <source>SL/TP of position #%1 updated</source>
        <translation>SL/TP de la posición #%1 actualizados</translation>
    </message>
    <message>
        <source>Order #%1 updated</source>
        <translation>Orden #%1 actualizada</translation>
    </message>
    <message>
        <source>Order #%1 cancelled</source>
        <translation>Orden #%1 cancelada</translation>
    </message>
</context>
<context>
    <name>qb::TradingLines</name>
    <message>
        <source>Entry %1 %2</source>
        <translation>Entrada %1 %2</translation>
    </message>
    <message>
        <source>🛑 Set SL (drag to set)</source>
        <translation>🛑 Fijar SL (arrastre para fijarlo)</translation>
    </message>
    <message>
        <source>✅ Set TP (drag to set)</source>
        <translation>✅ Fijar TP (arrastre para fijarlo)</translation>
    </message>
</context>
<context>
    <name>qb::TradingStream</name>
    <message>
        <source>The server rejected the order</source>
        <translation>El servidor rechazó la orden</translation>
    </message>
    <message>
        <source>Order Rejected</source>
        <translation>Orden rechazada</translation>
    </message>
</context>
<context>
    <name>qb::TradingSync</name>
    <message>
        <source>Synchronised</source>
        <translation>Sincronizado</translation>
    </message>
    <message>
        <source>While disconnected: position #%1 %2 opened</source>
        <translation>Mientras estaba desconectado: se abrió la posición #%1 %2</translation>
    </message>
    <message>
        <source>While disconnected: position #%1 %2 changed</source>
        <translation>Mientras estaba desconectado: cambió la posición #%1 %2</translation>
    </message>
    <message>
        <source>While disconnected: position #%1 %2 closed</source>
        <translation>Mientras estaba desconectado: se cerró la posición #%1 %2</translation>
    </message>
    <message>
        <source>While disconnected: position #%1 %2 closed by stop loss at %3</source>
        <translation>Mientras estaba desconectado: la posición #%1 %2 se cerró por stop loss a %3</translation>
    </message>
    <message>
        <source>While disconnected: position #%1 %2 closed by take profit at %3</source>
        <translation>Mientras estaba desconectado: la posición #%1 %2 se cerró por take profit a %3</translation>
    </message>
    <message>
        <source>While disconnected: position #%1 %2 stopped out at %3</source>
        <translation>Mientras estaba desconectado: la posición #%1 %2 se cerró por stop out a %3</translation>
    </message>
    <message>
        <source>While disconnected: position #%1 %2 closed at %3</source>
        <translation>Mientras estaba desconectado: la posición #%1 %2 se cerró a %3</translation>
    </message>
</context>
<context>
    <name>qb::UpdateScreen</name>
    <message>
        <source>Novedades:</source>
        <translation>Novedades:</translation>
    </message>
</context>
<context>
    <name>qb::UpdateSuccessOverlay</name>
    <message>
        <source>Continuar</source>
        <translation>Continuar</translation>
    </message>
    <message>
        <source>Actualización exitosa</source>
        <translation>Actualización completada</translation>
    </message>
    <message>
        <source>✅ Actualización exitosa</source>
        <translation>✅ Actualización completada</translation>
    </message>
    <message>
        <source>Quorbex Trader se actualizó correctamente a la versión %1</source>
        <translation>Quorbex Trader se actualizó correctamente a la versión %1</translation>
    </message>
    <message>
        <source>Quorbex Trader se actualizó correctamente</source>
        <translation>Quorbex Trader se actualizó correctamente</translation>
    </message>
    <message>
        <source>Este mensaje se cerrará automáticamente en unos segundos</source>
        <translation>Este mensaje se cerrará automáticamente en unos segundos</translation>
    </message>
</context>
<context>
    <name>qb::UpdatingOverlay</name>
    <message>
        <source>Actualizando aplicación</source>
        <translation>Actualizando la aplicación</translation>
    </message>
    <message>
        <source>Actualizando</source>
        <translation>Actualizando</translation>
    </message>
    <message>
        <source>Por favor espera mientras se descarga e instala la actualización...</source>
        <translation>Espere mientras se descarga e instala la actualización...</translation>
    </message>
    <message>
        <source>Progreso de la actualización</source>
        <translation>Progreso de la actualización</translation>
    </message>
    <message>
        <source>La aplicación se reiniciará automáticamente al finalizar.</source>
        <translation>La aplicación se reiniciará automáticamente al terminar.</translation>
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
    <message>
        <source>Connecting...</source>
        <translation>Conectando...</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Desconectado</translation>
    </message>
    <message>
        <source>Excellent</source>
        <translation>Excelente</translation>
    </message>
    <message>
        <source>Good</source>
        <translation>Buena</translation>
    </message>
    <message>
        <source>Fair</source>
        <translation>Regular</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>Mala</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Conectado</translation>
    </message>
    <message>
        <source>%1 ms · %2 msg/s</source>
        <translation>%1 ms · %2 mens./s</translation>
    </message>
    <message>
        <source>Latency %1 ms, %2 messages per second</source>
        <translation>Latencia %1 ms, %2 mensajes por segundo</translation>
    </message>
    <message>
        <source>Connection Status</source>
        <translation>Estado de la conexión</translation>
    </message>
    <message>
        <source>Quality: %1</source>
        <translation>Calidad: %1</translation>
    </message>
    <message>
        <source>Current: %1ms</source>
        <translation>Actual: %1 ms</translation>
    </message>
    <message>
        <source>Average: %1ms</source>
        <translation>Media: %1 ms</translation>
    </message>
    <message>
        <source>Rate: %1 msg/s</source>
        <translation>Ritmo: %1 mens./s</translation>
    </message>
    <message>
        <source>Last msg: %1ms</source>
        <translation>Último mens.: hace %1 ms</translation>
    </message>
    <message>
        <source>⚠️ Reconnects: %1</source>
        <translation>⚠️ Reconexiones: %1</translation>
    </message>
    <message>
        <source>Session: ✓ Stable</source>
        <translation>Sesión: ✓ estable</translation>
    </message>
    <message>
        <source>Session: ⚠ Unstable</source>
        <translation>Sesión: ⚠ inestable</translation>
    </message>
    <message>
        <source>Connected · synchronising</source>
        <translation>Conectado · sincronizando</translation>
    </message>
</context>
</TS>
