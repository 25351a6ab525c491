-- The destination of the example session (examples/orders.xlf).
create table public.orders (
    order_id   integer primary key,
    customer   varchar(60) not null,
    product    text,
    order_date date,
    shipped_at timestamp,
    quantity   integer check (quantity > 0),
    unit_price numeric(12,2),
    paid       boolean default false,
    note       text
);

/* Orders of the first quarter that are not paid yet. */
select customer, count(*) as orders, sum(quantity * unit_price) as amount
  from public.orders
 where order_date between '2024-01-01' and '2024-03-31'
   and not paid
 group by customer
 order by amount desc;
