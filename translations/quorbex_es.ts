<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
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
    <name>qb::ChartOrderLines</name>
    <message>
        <source>Order #%1 moved to %2</source>
        <translation>Orden #%1 movida a %2</translation>
    </message>
    <message>
        <source>Order Modified</source>
        <translation>Orden modificada</translation>
    </message>
    <message>
        <source>Failed to modify order</source>
        <translation>No se pudo modificar la orden</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Failed to update</source>
        <translation>No se pudo actualizar</translation>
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
Gráfico n.º %3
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
    <name>qb::TradingEnums</name>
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
    <message>
        <source>This position belongs to another account</source>
        <translation>Esta posición pertenece a otra cuenta</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Failed to update</source>
        <translation>No se pudo actualizar</translation>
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
        <source>Updated</source>
        <translation>Actualizado</translation>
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
</context>
</TS>
